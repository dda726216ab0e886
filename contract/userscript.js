// Runs before the page's own scripts in every page that the plug-in's browser loads: it tells
// the page where it runs and turns Escape or X into a request to leave the fullscreen output.
// The plug-in calls it with the names of page.json's "globals" and whether it is the
// standalone app.
(function (names, standalone) {
  window[names.platform] = 'vst';
  if (standalone) window[names.standalone] = 1;
  document.addEventListener('keydown', function (e) {
    if ((e.key === 'Escape' || e.key === 'x' || e.key === 'X') && window[names.fullscreenShown])
      window[names.fullscreenExit] = true;
  });
})

#pragma once

#include "support/PageDriver.h"

// Drives the built page's "Export video" dialog in a WebBrowserComponent.
namespace exportdriver
{
// A script that builds a stereo WAV in the page (silence with a 20 ms burst every `beatSeconds`
// from 1 s on), puts it in the dialog's file field and starts an export at the given size and
// 30 frames a second. The file is called "Short Track.wav".
inline juce::String startScript (int trackSeconds, double beatSeconds, int width, int height)
{
    return juce::String (R"js(
(function (seconds, beat, width, height) {
  var rate = 48000, frames = seconds * rate, data = new DataView(new ArrayBuffer(44 + frames * 4));
  var text = function (at, s) { for (var i = 0; i < s.length; i++) data.setUint8(at + i, s.charCodeAt(i)); };
  text(0, 'RIFF'); data.setUint32(4, 36 + frames * 4, true); text(8, 'WAVEfmt ');
  data.setUint32(16, 16, true); data.setUint16(20, 1, true); data.setUint16(22, 2, true);
  data.setUint32(24, rate, true); data.setUint32(28, rate * 4, true); data.setUint16(32, 4, true);
  data.setUint16(34, 16, true); text(36, 'data'); data.setUint32(40, frames * 4, true);
  for (var start = rate; start < frames; start += Math.round(beat * rate))
    for (var n = start; n < Math.min(frames, start + 960); n++) {
      var v = Math.round(Math.sin(n * 1.7) * 0.9 * (1 - (n - start) / 960) * 32767);
      data.setInt16(44 + n * 4, v, true); data.setInt16(46 + n * 4, v, true);
    }
  var files = new DataTransfer();
  files.items.add(new File([data.buffer], 'Short Track.wav', { type: 'audio/wav' }));
  window.__vexiluneTest.addExportSize(width, height);
  document.getElementById('export-open').click();
  document.querySelector('input[name=audio]').files = files.files;
  var size = document.querySelector('select[name=size]');
  size.value = String(size.options.length - 1);
  document.querySelector('select[name=fps]').value = '30';
  document.querySelector('.export-buttons .primary').click();
  return true;
}))js") + "("
           + juce::String (trackSeconds) + "," + juce::String (beatSeconds) + "," + juce::String (width) + "," + juce::String (height) + ")";
}

// "kind: message" once the dialog shows the end of an export, else empty.
inline const char* outcomeScript = R"js(
(function () {
  var m = document.querySelector('.export-message');
  return m && m.textContent && document.querySelector('.export-progress').hidden ? m.dataset.kind + ': ' + m.textContent : '';
})()
)js";

inline bool waitForPage (juce::WebBrowserComponent& browser)
{
    return pumpMessagesUntil ([&browser] { return (bool) evaluateInPage (browser, "!!(window.__vexiluneTest && document.getElementById('export-open'))", 2000).value_or (false); },
                              30000);
}

// Waits for the end of the export and returns its outcome.
inline juce::String waitForOutcome (juce::WebBrowserComponent& browser, int timeoutMilliseconds, std::function<void()> whileWaiting = {})
{
    juce::String outcome;
    pumpMessagesUntil ([&] {
        if (whileWaiting)
            whileWaiting();
        outcome = evaluateInPage (browser, outcomeScript, 2000).value_or ("").toString();
        return outcome.isNotEmpty();
    },
                       timeoutMilliseconds);
    return outcome;
}
}

#include "web/VideoExportService.h"

#include "PageContract.h"

#include <algorithm>

VideoExportService::VideoExportService()
    : chooseFile ([this] (const juce::File& suggested, std::function<void (const juce::File&)> onChosen) { showSaveDialog (suggested, std::move (onChosen)); })
{
}

VideoExportService::~VideoExportService()
{
    *alive = false;
}

juce::WebBrowserComponent::Options VideoExportService::withNativeFunctions (juce::WebBrowserComponent::Options options)
{
    return options.withNativeFunction (pagecontract::nativeFunctions::exportOpen, [this] (const juce::Array<juce::var>& args, Completion completion) { open (args, std::move (completion)); })
        .withNativeFunction (pagecontract::nativeFunctions::exportWrite, [this] (const juce::Array<juce::var>& args, Completion completion) { write (args, std::move (completion)); })
        .withNativeFunction (pagecontract::nativeFunctions::exportFinish, [this] (const juce::Array<juce::var>&, Completion completion) { finish (std::move (completion)); })
        .withNativeFunction (pagecontract::nativeFunctions::exportAbort, [this] (const juce::Array<juce::var>&, Completion completion) { abandon (std::move (completion)); });
}

juce::File VideoExportService::defaultFolder()
{
    const auto movies = juce::File::getSpecialLocation (juce::File::userMoviesDirectory);
    return movies.isDirectory() ? movies : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File VideoExportService::suggestedFile (const juce::String& pageName, const juce::String& extension)
{
    const auto& containers = pagecontract::exportContainers;
    const auto listed = std::any_of (containers.begin(), containers.end(), [&] (const char* name) { return extension == name; });
    const auto known = listed ? extension : juce::String (containers.front());
    auto base = juce::File::createLegalFileName (pageName.fromLastOccurrenceOf ("/", false, false)
                                                     .fromLastOccurrenceOf ("\\", false, false))
                    .upToLastOccurrenceOf ("." + known, false, true)
                    .trimCharactersAtStart (". ")
                    .substring (0, 120);

    return defaultFolder().getChildFile ((base.isEmpty() ? juce::String ("Vexilune") : base) + "." + known);
}

void VideoExportService::open (const juce::Array<juce::var>& args, Completion completion)
{
    writer.reset();
    const auto suggested = suggestedFile (args[0].toString(), args[1].toString());

    chooseFile (suggested, [this, alive = alive, completion = std::move (completion)] (const juce::File& chosen) {
        if (! *alive)
            return;

        if (chosen == juce::File())
            return completion (false);

        writer = std::make_unique<VideoFileWriter> (chosen);
        completion (writer->isOpen());
    });
}

void VideoExportService::write (const juce::Array<juce::var>& args, Completion completion)
{
    juce::MemoryOutputStream bytes (decoded, false);
    const auto position = (juce::int64) args[0];
    const auto ok = writer != nullptr && juce::Base64::convertFromBase64 (bytes, args[1].toString())
                    && writer->write (position, bytes.getData(), bytes.getDataSize());

    if (! ok)
        writer.reset();

    completion (ok);
}

void VideoExportService::finish (Completion completion)
{
    const auto ok = writer != nullptr && writer->finish();
    writer.reset();
    completion (ok);
}

void VideoExportService::abandon (Completion completion)
{
    writer.reset();
    completion (true);
}

void VideoExportService::showSaveDialog (const juce::File& suggested, std::function<void (const juce::File&)> onChosen)
{
    dialog = std::make_unique<juce::FileChooser> ("Save the video", suggested, "*." + suggested.getFileExtension().substring (1));
    dialog->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                             | juce::FileBrowserComponent::warnAboutOverwriting,
                         [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser) { onChosen (chooser.getResult()); });
}

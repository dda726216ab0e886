#include "web/VideoFileWriter.h"

VideoFileWriter::VideoFileWriter (const juce::File& targetToWrite)
    : target (targetToWrite),
      temporary (targetToWrite, juce::TemporaryFile::useHiddenFile)
{
    stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    failed = ! stream->openedOk();
}

VideoFileWriter::~VideoFileWriter()
{
    discard();
}

bool VideoFileWriter::write (juce::int64 position, const void* data, size_t numBytes)
{
    if (failed || stream == nullptr || position < 0)
        return false;

    const auto ok = stream->setPosition (position) && stream->write (data, numBytes);
    stream->flush();

    if (! ok || stream->getStatus().failed())
    {
        failed = true;
        discard();
    }

    return ! failed;
}

bool VideoFileWriter::finish()
{
    if (failed || stream == nullptr)
        return false;

    stream->flush();
    const auto written = stream->getStatus().wasOk();
    stream.reset();

    if (written && temporary.overwriteTargetFileWithTemporary())
        return true;

    failed = true;
    discard();
    return false;
}

void VideoFileWriter::discard()
{
    stream.reset();
    temporary.deleteTemporaryFile();
}

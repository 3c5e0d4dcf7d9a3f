// The blog's ".blogSettings": any bytes read without a crash, and the settings written from what was read read
// back the same.
#include "blog/LxBlogSettings.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const bool readOk = input.byte() & 1;
    const QByteArray file(input.rest().data(), qsizetype(input.rest().size()));
    blog::BlogSettingsText settings;
    settings.ReadFile(file, readOk);
    for (const QString& field : { settings.BlogName, settings.Subtitle, settings.DesignTemplate })
        FUZZ_CHECK(!field.contains(QLatin1Char('\r')) && !field.contains(QLatin1Char('\n')));

    blog::BlogSettingsText again;
    again.ReadFile(settings.FileBytes(), true);
    FUZZ_CHECK(again.BlogName == settings.BlogName && again.Subtitle == settings.Subtitle);
    FUZZ_CHECK(again.DesignTemplate == settings.DesignTemplate);
    FUZZ_CHECK(again.NotifySearchEngines == settings.NotifySearchEngines);
    return 0;
}

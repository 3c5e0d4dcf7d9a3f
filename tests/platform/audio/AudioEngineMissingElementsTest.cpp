// An installation without GStreamer's plugins: a program of its own, since GStreamer reads its plugin folders once
// per process.

#include "platform/audio/AudioEngine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::audio::AudioEngine;

TEST(AudioEngineMissingElementsTest, InitFailsAndEveryOpenFails)
{
    QTemporaryDir noPlugins;
    ASSERT_TRUE(noPlugins.isValid());
    qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", noPlugins.path().toLocal8Bit());
    qputenv("GST_PLUGIN_PATH_1_0", noPlugins.path().toLocal8Bit());
    qputenv("GST_REGISTRY_1_0", noPlugins.filePath(QStringLiteral("registry.bin")).toLocal8Bit());

    AudioEngine engine;
    for (const AudioEngine::Output output : { AudioEngine::Output::Silent, AudioEngine::Output::Desktop })
        EXPECT_FALSE(engine.init(output));
    // Fails at once, without a server to talk to.
    EXPECT_EQ(engine.open(QStringLiteral("http://127.0.0.1:1/token")), 0u);
}

// The headers most test units include, parsed once for every test program (see OrvanPrecompiledHeaders.cmake).
// The window headers are in too: QTest brings its widget helpers only when they are there when it is first read.
#pragma once

#include "widgets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

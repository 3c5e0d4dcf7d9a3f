// The headers most test units include, parsed once for every test program (see OrvanPrecompiledHeaders.cmake).
#pragma once

#include "core.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

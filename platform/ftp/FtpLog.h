/*
 * Declares lcFtp so that sources including this header share one category.
 */
#pragma once

#include <QLoggingCategory>

namespace platform::ftp {

Q_DECLARE_LOGGING_CATEGORY(lcFtp)

} // namespace platform::ftp

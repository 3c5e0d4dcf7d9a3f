/*
 * Defines the Qt logging category lcFtp under its dotted filter name.
 */
#include "platform/ftp/FtpLog.h"

namespace platform::ftp {

Q_LOGGING_CATEGORY(lcFtp, "orvan.platform.ftp")

} // namespace platform::ftp

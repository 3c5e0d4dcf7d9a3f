#include "platform/ftp/FtpLog.h"

namespace platform::ftp {

Q_LOGGING_CATEGORY(lcFtp, "orvan.ftp")

} // namespace platform::ftp

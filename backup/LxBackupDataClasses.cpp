#include "backup/LxBackupDataClasses.h"

double SettingsVersion = 0;

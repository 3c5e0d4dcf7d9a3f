#include "client/LxMain.h"

TfrmMain::TfrmMain(QWidget* Owner)
    : TLxFormOf(QStringLiteral("TfrmMain"), foundation::FormBorder::Sizeable, Owner)
{
    setObjectName(QStringLiteral("frmMain"));
}

TfrmMain::~TfrmMain() = default;

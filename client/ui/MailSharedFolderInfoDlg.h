#pragma once

#include "client/ui/MailDialog.h"

class QLabel;

// The recipients and a message for a mail with the login information of the shared folder FolderName (set by
// the caller before showing), whose name the caption shows.
class TdlgMailSharedFolderInfo : public client::MailDialog
{
public:
    explicit TdlgMailSharedFolderInfo(QWidget* Owner = nullptr);

    QLabel* lblDescription = nullptr;
    QString FolderName;

protected:
    void showEvent(QShowEvent* event) override;
};

#pragma once

#include "foundation/DateTime.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace platform::ftp {
class FtpClient;
}
namespace platform::ini {
class IniFile;
}

class TLxBackupList;
class TLxLogFile;
class TLxQuotaHandler;
class TLxTaskTrigger;

enum TLxBackupType : quint8 { btFull = 0, btIncremental = 1 };

enum TLxBackupAutomation : quint8 {
    baDisabled = 0, // the job's tasks are disabled or absent
    baDefault = 1, // weekly/daily schedule kept by the program
    baAdvanced = 2, // the user edits the tasks in the task scheduler
};

// The "Version" value read by the last TLxBackupList::Load of the process; 0 before the first load.
extern double SettingsVersion;

// One backup job: its settings as stored in the settings file and, while a backup runs, the state of that run.
// Created, used and freed on the main thread; the list that holds a job owns it.
class TLxBackup
{
public:
    TLxBackup();
    ~TLxBackup();
    TLxBackup(const TLxBackup&) = delete;
    TLxBackup& operator=(const TLxBackup&) = delete;

    // Copies the settings and the run values (not the owned helpers) and marks the job modified.
    void Assign(const TLxBackup& Source);
    void SaveToIni(platform::ini::IniFile& Ini, const QString& Section);
    void LoadFromIni(const platform::ini::IniFile& Ini, const QString& Section);

    QString GetBackupName() const { return BackupName; }
    void SetBackupName(const QString& Value);
    QString GetUserName() const;
    void SetUserName(const QString& Value);
    QString GetPassword() const;
    void SetPassword(const QString& Value);
    QStringList& GetBackupFileList() { return BackupFileList; }
    TDateTime GetLastBackupTime() const;
    QString GetTaskName(TLxBackupType Type) const;

    TLxBackupList* Owner = nullptr;
    QString WorkPath; // folder of the temporary archive, with a trailing "/"
    // Holds the user name and password; host and port of the local proxy.
    std::unique_ptr<platform::ftp::FtpClient> Ftp;
    QString BackupName;
    TDateTime LastManualBackup = 0;
    TDateTime LastScheduledBackup = 0;
    QStringList BackupFileList;
    bool StoreLxPassword = false;
    bool IncludeHiddenFiles = false;
    TLxBackupAutomation BackupAutomation = baDisabled;
    std::unique_ptr<TLxTaskTrigger> IncTrigger;
    std::unique_ptr<TLxTaskTrigger> FullTrigger;
    QStringList DependsOnBackups;
    bool CloseOutlook = false;
    // The job differs from its section in the settings file and is written by the next TLxBackupList::Save.
    bool Modified = true;
    std::unique_ptr<TLxLogFile> LogFile;

    // Run state, reset at the start of every run.
    TLxBackupType BackupType = btFull;
    TDateTime StartTime = 0;
    bool Aborted = false;
    int ZipPercent = 0;
    qint64 ZipSize = 0;
    bool Manual = false;
    int UploadPercent = 0;
    int SkippedCount = 0;
    std::unique_ptr<TLxQuotaHandler> QuotaHandler;
    QString LogonError;
    int LogonReplyCode = 0;
    QString ZipError;
    QStringList MissingItems;
};

// All backup jobs of the user, kept in DataFolder() + "OrvanBackup.ini", which the configuration program and
// the agents share. Owns its jobs. Main thread only; the poll timer fires there.
class TLxBackupList : public QObject
{
    Q_OBJECT

public:
    explicit TLxBackupList(QObject* parent = nullptr);
    ~TLxBackupList() override;

    int Count() const { return int(m_items.size()); }
    TLxBackup* Items(int Index) const { return m_items.at(Index); }
    void Clear();
    int Add(TLxBackup* Job);
    // Takes the job out of the list (the caller frees it) and marks every job behind it modified.
    void Remove(TLxBackup* Job);
    TLxBackup* FindByName(const QString& Name) const;

    bool Load();
    bool Save();
    void RememberFileTime();
    void TimerCheckFile();

    QString FileName;
    QDateTime FileTime;
    std::function<void(TLxBackupList& Sender)> OnChanged;
    QTimer Timer;

private:
    QList<TLxBackup*> m_items;
};

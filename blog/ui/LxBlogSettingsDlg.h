#pragma once

#include "blog/LxBlogSettings.h"
#include "foundation/ui/LxForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The blog's name, subtitle, design template and search-engine flag. Works on a copy of the settings, handed back
// on Save; the caller stores them. Main thread.
class TDlgBlogSettings : public TLxForm
{
public:
    explicit TDlgBlogSettings(blog::BlogSession& Blog, QWidget* Owner = nullptr);

    // Loads Settings from the server and edits a copy; true, Settings holding the edited values, on Save.
    static bool Execute(TLxBlogSettings& Settings, QWidget* Owner = nullptr);

    // The working settings, which the fields write into.
    TLxBlogSettings Working;

    QGroupBox* gbSettings = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edSubtitle = nullptr;
    QComboBox* cbTemplateName = nullptr;
    QCheckBox* CbIndex = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

    // The fields from Settings (already loaded), then Working := a copy.
    void ShowSettings(const TLxBlogSettings& Settings);

private:
    void SettingsChange();

    bool FLoading = false;
};

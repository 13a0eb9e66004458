#pragma once

#include "mainwindow/filedialogs.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Chooses the encoding files are opened or saved with. It wraps the open or save dialog: its
// path box shows the chosen files (typed into when there is one), Browse runs the wrapped
// dialog, the list offers every encoding the program reads and writes (opening adds
// "Unicode (autodetect)"), and saving adds the choice of an encoding signature.
class TFileEncodingDlg : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { Open, Save };

    // dialogs: the file dialogs Browse runs (not owned; outlives this).
    TFileEncodingDlg(QWidget *owner, FileDialogs &dialogs);

    // Open mode. request: the wrapped open dialog; files: preselected, then chosen. On OK
    // pathText is the path box's text, codePage the chosen one (0 for autodetect and for a row
    // of code page 0) and autodetect whether "Unicode (autodetect)" was chosen.
    bool ExecuteOpen(const FileDialogRequest &request, QStringList &files, QString &pathText,
                     int32_t &codePage, bool &autodetect);
    // Save mode. path: the proposed path, then the path box's text; codePage and signature in
    // and out.
    bool ExecuteSave(const FileDialogRequest &request, QString &path, int32_t &codePage,
                     bool &signature);

    // (Re)builds the list for the mode, unless it was built for it last.
    void FillEncodings();
    // Selects the first row of the code page; the selection stays when none has it.
    void SelectEncoding(int32_t codePage);
    void ShowSelectedFiles();
    // In save mode the signature is offered only for a Unicode encoding.
    void UpdatePreamble();
    void btnBrowseClick();
    void cbEncodingsChange(int row);

    Mode mode() const { return m_mode; }
    int32_t chosenCodePage() const;
    QLineEdit *pathBox() const { return edPath; }
    QComboBox *encodings() const { return cbEncodings; }
    QCheckBox *signatureBox() const { return cbPreamble; }
    // Runs the dialog; tests replace it so that no modal window opens.
    std::function<int(TFileEncodingDlg &)> runModal;

private:
    FileDialogs &m_dialogs;
    Mode m_mode = Mode::Open;
    FileDialogRequest m_request;
    QStringList m_files;
    std::vector<int32_t> m_codePages; // per row; -1 autodetect, -2 a row that cannot be chosen
    int m_lastRow = 0;
    static inline int s_builtFor = -1; // the mode the list was last built for; -1 none

    QLabel *Label1 = nullptr;
    QLineEdit *edPath = nullptr;
    QPushButton *btnBrowse = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *cbEncodings = nullptr;
    QCheckBox *cbPreamble = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QLabel *TipPanel = nullptr;
};

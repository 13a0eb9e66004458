/*
 * Lets the user pick a path and an encoding, and runs the file dialogs behind its browse button.
 * ExecuteOpen and ExecuteSave set the mode and the request first, since the list, the browse
 * button and the signature box all act by m_mode; then they fill the controls, run runModal and
 * hand results back only when it was accepted. m_codePages runs parallel to the rows of
 * cbEncodings, which is how a row number becomes a code page.
 */
#include "mainwindow/fileencodingdialog.h"

#include "app/ui/modaldialog.h"
#include "model/encodingnames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Markers kept among the code pages in m_codePages; they are negative so that neither equals a
// real code page, 0 included.
constexpr int32_t kAutodetect = -1;
constexpr int32_t kNotChoosable = -2;
const QString kReadOnlyText =
    QStringLiteral("(read only - to change use browse button or double-click)");

// UTF-8, then UTF-16 and UTF-32 in both byte orders: the encodings for which UpdatePreamble offers
// a signature.
bool isUnicodeCodePage(int32_t codePage)
{
    return codePage == 65001 || codePage == 1200 || codePage == 1201 || codePage == 12000 ||
           codePage == 12001;
}

// Double-clicking the path box browses while the box is read-only; a box that takes typing
// keeps its double-click for selecting a word.
class DoubleClickFilter : public QObject
{
public:
    DoubleClickFilter(QObject *parent, std::function<void()> onDoubleClick)
        : QObject(parent), m_onDoubleClick(std::move(onDoubleClick))
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *box = qobject_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::MouseButtonDblClick && box != nullptr && box->isReadOnly()) {
            m_onDoubleClick();
            // Ends the event here, so the box does not also select a word in its text.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onDoubleClick;
};

} // namespace

TFileEncodingDlg::TFileEncodingDlg(QWidget *owner, FileDialogs &dialogs)
    : QDialog(owner), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("FileEncodingDlg"));
    setMinimumWidth(500);
    auto *grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("&File path:"), this);
    edPath = new QLineEdit(kReadOnlyText, this);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setReadOnly(true);
    // The box is the filter's parent and deletes it, so the filter needs no other owner.
    edPath->installEventFilter(new DoubleClickFilter(edPath, [this] { btnBrowseClick(); }));
    Label1->setBuddy(edPath);
    btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    Label2 = new QLabel(QStringLiteral("&Encoding:"), this);
    cbEncodings = new QComboBox(this);
    cbEncodings->setObjectName(QStringLiteral("cbEncodings"));
    cbEncodings->setMaxVisibleItems(20);
    Label2->setBuddy(cbEncodings);
    cbPreamble = new QCheckBox(QStringLiteral("&Use encoding signature"), this);
    cbPreamble->setObjectName(QStringLiteral("cbPreamble"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    TipPanel = new QLabel(
        QStringLiteral("TIP: To use this dialog, hold 'Shift' while selecting most Open/Save "
                       "commands."),
        this);
    TipPanel->setObjectName(QStringLiteral("TipPanel"));
    TipPanel->setAlignment(Qt::AlignCenter);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(edPath, 0, 1);
    grid->addWidget(btnBrowse, 0, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(cbEncodings, 1, 1, 1, 2);
    grid->addWidget(cbPreamble, 2, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 3, 0, 1, 3);
    grid->addWidget(TipPanel, 4, 0, 1, 3);
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    // activated comes only from the user's choice, so setCurrentIndex in FillEncodings,
    // SelectEncoding and cbEncodingsChange does not call the handler again.
    connect(cbEncodings, &QComboBox::activated, this, [this](int row) { cbEncodingsChange(row); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    runModal = [](TFileEncodingDlg &dialog) { return RunModalDialog(dialog); };
}

void TFileEncodingDlg::FillEncodings()
{
    // s_builtFor is shared by all dialogs and outlives them, so a new dialog can find its mode
    // already there; the row count makes it fill its empty list all the same.
    if (s_builtFor == static_cast<int>(m_mode) && cbEncodings->count() > 0)
        return;
    cbEncodings->clear();
    m_codePages.clear();
    s_builtFor = static_cast<int>(m_mode);
    if (m_mode == Mode::Open) {
        // Each addItem is paired with one push_back; a row without its code page would shift all
        // later ones.
        cbEncodings->addItem(QStringLiteral("Unicode (autodetect)"));
        m_codePages.push_back(kAutodetect);
    }
    int count = 0;
    const EncodingName *names = encodingNames(&count);
    for (int i = 0; i < count; ++i) {
        cbEncodings->addItem(QString::fromStdU16String(names[i].name));
        m_codePages.push_back(names[i].codePage);
    }
    cbEncodings->setCurrentIndex(0);
    m_lastRow = 0;
}

void TFileEncodingDlg::SelectEncoding(int32_t codePage)
{
    codePage = listedCodePage(codePage);
    for (size_t row = 0; row < m_codePages.size(); ++row) {
        if (m_codePages[row] == codePage) {
            cbEncodings->setCurrentIndex(static_cast<int>(row));
            m_lastRow = static_cast<int>(row);
            break;
        }
    }
    // Runs also when no row matched, as the row still selected decides about the signature.
    if (m_mode == Mode::Save)
        UpdatePreamble();
}

int32_t TFileEncodingDlg::chosenCodePage() const
{
    // Qt gives -1 when no row is selected, as in an empty list; that falls back to autodetect.
    const int row = cbEncodings->currentIndex();
    return (row >= 0 && row < static_cast<int>(m_codePages.size())) ? m_codePages[row]
                                                                    : kAutodetect;
}

void TFileEncodingDlg::ShowSelectedFiles()
{
    edPath->setReadOnly(false);
    if (m_files.size() >= 2) {
        edPath->setText(QStringLiteral(
            "(multiple files selected - use browse button or double-click to change)"));
        edPath->setReadOnly(true);
    } else {
        edPath->setText(m_files.isEmpty() ? QString() : m_files.first());
    }
}

void TFileEncodingDlg::UpdatePreamble()
{
    // Only enables or disables: the tick stays, so going to another encoding and back keeps it.
    if (m_mode == Mode::Save)
        cbPreamble->setEnabled(isUnicodeCodePage(chosenCodePage()));
}

void TFileEncodingDlg::btnBrowseClick()
{
    // Starts from the request's filter, so a cancelled dialog that leaves it alone stores the same
    // value again; a new choice is kept for the next browse.
    int filterIndex = m_request.filterIndex;
    if (m_mode == Mode::Open) {
        QStringList chosen;
        if (m_dialogs.open(this, m_request, chosen, filterIndex)) {
            m_files = chosen;
            ShowSelectedFiles();
        }
    } else {
        // The copy takes the path box's text as the preselected file, while m_request keeps its
        // own file name.
        FileDialogRequest request = m_request;
        request.fileName = edPath->text();
        QString chosen;
        if (m_dialogs.save(this, request, chosen, filterIndex))
            edPath->setText(chosen);
    }
    m_request.filterIndex = filterIndex;
}

void TFileEncodingDlg::cbEncodingsChange(int row)
{
    // A row marked kNotChoosable passes the selection to the row above, 5 to 4 for example; row 0
    // has none above and stays.
    if (row >= 0 && row < static_cast<int>(m_codePages.size()) &&
        m_codePages[row] == kNotChoosable && row > 0)
        cbEncodings->setCurrentIndex(row - 1);
    m_lastRow = cbEncodings->currentIndex();
    if (m_mode == Mode::Save)
        UpdatePreamble();
}

bool TFileEncodingDlg::ExecuteOpen(const FileDialogRequest &request, QStringList &files,
                                   QString &pathText, int32_t &codePage, bool &autodetect)
{
    m_mode = Mode::Open;
    m_request = request;
    m_files = files;
    cbPreamble->hide();
    FillEncodings();
    // Comes after FillEncodings, which can set the selection back to row 0.
    SelectEncoding(codePage);
    ShowSelectedFiles();
    if (runModal(*this) != QDialog::Accepted)
        return false;
    files = m_files;
    // With one file or none the box can be edited, so pathText may differ from files; with two or
    // more it is the notice from ShowSelectedFiles, and files alone names them.
    pathText = edPath->text();
    const int32_t chosen = chosenCodePage();
    autodetect = chosen == kAutodetect;
    codePage = (chosen == kAutodetect || chosen == 0) ? 0 : chosen;
    return true;
}

bool TFileEncodingDlg::ExecuteSave(const FileDialogRequest &request, QString &path,
                                   int32_t &codePage, bool &signature)
{
    m_mode = Mode::Save;
    m_request = request;
    // ExecuteOpen hides this box and can leave the path box read-only, so both are set back here
    // before a save.
    cbPreamble->show();
    FillEncodings();
    SelectEncoding(codePage);
    cbPreamble->setChecked(signature);
    edPath->setReadOnly(false);
    edPath->setText(path);
    if (runModal(*this) != QDialog::Accepted)
        return false;
    path = edPath->text();
    codePage = chosenCodePage();
    signature = cbPreamble->isChecked();
    return true;
}

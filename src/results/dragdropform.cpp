/*
 * Builds the floating drop window with its painted picture and popup menu, and passes what the
 * user does there to other objects. A drop travels from dropEvent through ProcessDroppedFiles,
 * which separates local files from other addresses, to the DroppedFilesRun that works on them. The
 * hide and use items go to DragDropCommands, which is also told of each move of the window; the
 * remaining items call the library bridge or the main form's router. The picture label covers the
 * whole window, so an event filter on it supplies the dragging and the double-click.
 */
#include "results/dragdropform.h"

#include "app/bridge/validatorcalls.h"
#include "app/prgclass.h"
#include "app/settings/optionsflags40.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/toolsclass.h"
#include "mainwindow/tvyxqeform.h"
#include "model/documentjobs.h"
#include "platform/exception.h"
#include "results/dragdropcommands.h"
#include "results/dragdroptoolform.h"
#include "results/droppedfilesrun.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWindow>

#include <string>

namespace {

// The validator options page of drag and drop.
constexpr int32_t kDragDropOptionsPage = 4;
// The Configuration Editor's mode when the drop window opens it.
constexpr int32_t kConfigurationEditorMode = 4;

// Painted in code at exactly the window's size, so no image file has to be loaded and the label's
// scaling has nothing to stretch.
QPixmap dropPicture()
{
    QPixmap picture(TDragDropForm::kImageWidth, TDragDropForm::kImageHeight);
    QPainter painter(&picture);
    QLinearGradient fill(0, 0, 0, picture.height());
    fill.setColorAt(0, QColor(0x3a, 0x6e, 0xa5));
    fill.setColorAt(1, QColor(0x1d, 0x3d, 0x63));
    painter.fillRect(picture.rect(), fill);
    painter.setPen(QColor(0xc8, 0xd8, 0xea));
    // A one-pixel outline is drawn one pixel beyond a rectangle's width and height, so the 88 by
    // 31 rectangle is reduced to 87 by 30; otherwise the right and bottom edges would fall outside
    // the picture.
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Tessaline\nDrop files"));
    return picture;
}

// One local file is enough for a yes, so a mixed drag of files and web addresses is accepted and
// sorted out later by droppedPaths.
bool anyLocalFile(const QMimeData *data)
{
    if (data == nullptr || !data->hasUrls())
        return false;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

} // namespace

TDragDropForm::TDragDropForm(TVYXQEForm &form, DragDropCommands &commands)
    : QWidget(&form, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_form(form), m_commands(commands)
{
    setObjectName(QStringLiteral("DragDropForm"));
    setWindowTitle(QStringLiteral("Tessaline Drag and Drop Window"));
    // Showing the window must not take the keyboard focus away from the window the user is working
    // in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAcceptDrops(true);
    TessalineIconImage = new QLabel(this);
    TessalineIconImage->setObjectName(QStringLiteral("TessalineIconImage"));
    TessalineIconImage->setPixmap(dropPicture());
    TessalineIconImage->setScaledContents(true);
    TessalineIconImage->setToolTip(QStringLiteral("Drag and Drop Window"));
    TessalineIconImage->setGeometry(0, 0, kImageWidth, kImageHeight);
    // The label lies over the whole window and receives the mouse events first; without the
    // filter, pressing on the picture would not move the window.
    TessalineIconImage->installEventFilter(this);
    setFixedSize(kImageWidth, kImageHeight);
    m_run = new DroppedFilesRun(form, this);
    // Comes last because it connects to TessalineIconImage, which must exist by then.
    buildPopupMenu();
}

TDragDropForm::~TDragDropForm() = default;

void TDragDropForm::buildPopupMenu()
{
    DragDropPopupMenu = new QMenu(this);
    DragDropPopupMenu->setObjectName(QStringLiteral("DragDropPopupMenu"));
    // Takes the member pointer by reference and fills it, so each action can be reached later by
    // its field. The handler may be a member function or a lambda, since both are connected with
    // this window as the context.
    auto item = [this](QAction *&slot, const char *name, const QString &caption,
                       const char *shortcut, auto handler) {
        slot = DragDropPopupMenu->addAction(caption);
        slot->setObjectName(QString::fromLatin1(name));
        if (shortcut != nullptr) {
            slot->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
            slot->setShortcutContext(Qt::WindowShortcut);
            addAction(slot); // the keys work while the drop window has the focus
        }
        connect(slot, &QAction::triggered, this, handler);
    };
    item(RevalidateLastDocumentPopup, "RevalidateLastDocumentPopup",
         QStringLiteral("&Revalidate Last Document"), "F12",
         &TDragDropForm::RevalidateLastDocumentPopupClick);
    // Matches the double-click on the picture, which runs the same command.
    DragDropPopupMenu->setDefaultAction(RevalidateLastDocumentPopup);
    DragDropPopupMenu->addSeparator();
    item(HideDragDropWindowPopup, "HideDragDropWindowPopup", QStringLiteral("&Hide Window"),
         nullptr, [this] { m_commands.HideDragDropWindowClick(); });
    DragDropPopupMenu->addSeparator();
    item(DragDropUseToolPopup, "DragDropUseToolPopup",
         QStringLiteral("Use Selected &Tool on Dropped Files"), "Ctrl+F1",
         [this] { m_commands.DragDropUseToolClick(); });
    item(DragDropUseValidatorPopup, "DragDropUseValidatorPopup",
         QStringLiteral("Use &Validator on Dropped Files"), "Ctrl+F2",
         [this] { m_commands.DragDropUseValidatorClick(); });
    // The ticks are only a display of the settings: DragPopupMenuPopup sets them again from
    // Flags40 before each showing, whatever a click did to them in between.
    DragDropUseToolPopup->setCheckable(true);
    DragDropUseValidatorPopup->setCheckable(true);
    DragDropPopupMenu->addSeparator();
    item(DragDropOptionsPopup, "DragDropOptionsPopup",
         QStringLiteral("&Drag and Drop Options..."), "Ctrl+F3",
         &TDragDropForm::DragDropOptionsPopupClick);
    item(DragDropValidatorEngineOptions, "DragDropValidatorEngineOptions",
         QStringLiteral("Validator &Engine Options..."), "Ctrl+F4",
         &TDragDropForm::DragDropValidatorEngineOptionsClick);
    item(DragDropHTMLConfigurationEditor, "DragDropHTMLConfigurationEditor",
         QStringLiteral("C&onfiguration Editor..."), "Ctrl+F5",
         &TDragDropForm::DragDropHTMLConfigurationEditorClick);
    DragDropPopupMenu->addSeparator();
    item(DragDropBatchWizard, "DragDropBatchWizard", QStringLiteral("&Batch Wizard"), "F2",
         &TDragDropForm::DragDropBatchWizardClick);
    connect(DragDropPopupMenu, &QMenu::aboutToShow, this, &TDragDropForm::DragPopupMenuPopup);
    setContextMenuPolicy(Qt::CustomContextMenu);
    TessalineIconImage->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested place is relative to the widget that was clicked, so that widget has to do the
    // mapping to screen coordinates.
    auto showPopup = [this](QWidget *from, const QPoint &place) {
        DragDropPopupMenu->popup(from->mapToGlobal(place));
    };
    connect(this, &QWidget::customContextMenuRequested, this,
            [this, showPopup](const QPoint &place) { showPopup(this, place); });
    connect(TessalineIconImage, &QWidget::customContextMenuRequested, this,
            [this, showPopup](const QPoint &place) { showPopup(TessalineIconImage, place); });
}

// Static and free of window state. Each address ends up either in the result or in the count, so
// the two add up to the number dropped: two files and one web link give two paths and notFiles =
// 1. Duplicates are kept.
QStringList TDragDropForm::droppedPaths(const QList<QUrl> &urls, int &notFiles)
{
    QStringList paths;
    notFiles = 0;
    for (const QUrl &url : urls) {
        // A file address with an empty path is counted as no file, so the run never gets an empty
        // name from here.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
        else
            ++notFiles;
    }
    return paths;
}

void TDragDropForm::ProcessDroppedFiles(const QList<QUrl> &urls)
{
    int notFiles = 0;
    const QStringList paths = droppedPaths(urls, notFiles);
    // The notice does not stop the drop: the local files among the items still go to the run
    // below.
    if (notFiles > 0)
        m_form.ShowStatusText(u"Only files can be dropped here; the web addresses and other "
                              u"items dropped were left out.",
                              MainWindowServices::kStatusError);
    if (!paths.isEmpty())
        (void)m_run->ProcessDroppedFiles(paths);
}

// A drag without a local file is left unaccepted, so the system shows that it can't be dropped
// here.
void TDragDropForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (anyLocalFile(event->mimeData()))
        event->acceptProposedAction();
}

void TDragDropForm::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data == nullptr || !data->hasUrls())
        return;
    // Accepted before the work starts, because ProcessDroppedFiles handles the first file before
    // it returns and may show dialogs on the way.
    event->acceptProposedAction();
    ProcessDroppedFiles(data->urls());
}

// Gives the label the behaviour of the window itself. Handled events return true and stop here;
// others, such as the right button that leads to the popup menu, go on to the label.
bool TDragDropForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TessalineIconImage) {
        // Qt sends an ordinary press before the double-click event, so the first click of a
        // double-click has already gone through the press branch below.
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            RevalidateLastDocumentPopupClick();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            FormMouseMove();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TDragDropForm::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        FormMouseMove();
    QWidget::mousePressEvent(event);
}

// Runs for moves made by code as well as by the user, so the stored place follows both.
void TDragDropForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    m_commands.storeWindowPlace();
}

// The window system does the dragging from here on, so no mouse positions are tracked. The handle
// is null until the native window has been created, and nothing happens then.
void TDragDropForm::FormMouseMove()
{
    if (QWindow *window = windowHandle())
        (void)window->startSystemMove();
}

// Connected to the menu's aboutToShow, so ticks and enabled states are fresh at each opening. When
// the settings are not there, the items keep the state they had.
void TDragDropForm::DragPopupMenuPopup()
{
    if (!isProgramRunning() || prg->preferences == nullptr || prg->tools == nullptr)
        return;
    const uint32_t actions = prg->preferences->Flags40;
    DragDropUseToolPopup->setChecked(actions & OptionsFlags40::kDropUseTool);
    DragDropUseValidatorPopup->setChecked(actions & OptionsFlags40::kDropUseValidator);
    // Without a remembered file there is nothing to revalidate, so the item is greyed.
    RevalidateLastDocumentPopup->setEnabled(!prg->tools->LastValidateToolFile.isEmpty());
    DragDropBatchWizard->setEnabled(m_form.router().hasRoute(ActionId::ToolsBatchWizard));
}

void TDragDropForm::RevalidateLastDocumentPopupClick()
{
    // Checked here and not just in the menu, since the double-click and its event filter call this
    // directly. While a run is going on the request is dropped silently.
    if (isProgramRunning() && !m_run->isRunning())
        (void)RevalidateLastDocument();
}

void TDragDropForm::DragDropOptionsPopupClick()
{
    (void)ShowDefaultToolDialog(this, kToolDialogOwnerDropWindow);
}

void TDragDropForm::DragDropValidatorEngineOptionsClick()
{
    (void)OpenValidatorOptions(this, kDragDropOptionsPage);
}

void TDragDropForm::DragDropHTMLConfigurationEditorClick()
{
    // An exception must not leave a slot and pass through Qt's event loop, so a failure to open
    // the editor ends here in a message box.
    try {
        (void)OpenConfigurationEditor(kConfigurationEditorMode, kOwnerDragDrop);
    } catch (const Exception &caught) {
        const std::u16string text = u"The Configuration Editor could not be opened: " +
                                    caught.message();
        m_form.ShowMessageBox(text.c_str(), u"Tessaline: Configuration Editor", nullptr, nullptr,
                              MainWindowServices::kBoxError);
    }
}

void TDragDropForm::DragDropBatchWizardClick()
{
    (void)m_form.router().run(ActionId::ToolsBatchWizard);
}

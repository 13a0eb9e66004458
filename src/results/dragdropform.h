#pragma once

#include <QWidget>

class DragDropCommands;
class DroppedFilesRun;
class QAction;
class QLabel;
class QMenu;
class TVYXQEForm;

// The small floating drop window: a picture that takes files dropped on it and puts them
// through the default tool and the validator (without opening them), a popup of the drag and
// drop commands, moved by dragging it anywhere. Frameless, a tool window above the others.
class TDragDropForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kImageWidth = 88;
    static constexpr int kImageHeight = 31;

    // A child of the main window, destroyed with it.
    TDragDropForm(TVYXQEForm &form, DragDropCommands &commands);
    ~TDragDropForm() override;
    TDragDropForm(const TDragDropForm &) = delete;
    TDragDropForm &operator=(const TDragDropForm &) = delete;

    DroppedFilesRun &run() { return *m_run; }
    // The local files of the dropped addresses, in their order; others are counted in
    // notFiles.
    static QStringList droppedPaths(const QList<QUrl> &urls, int &notFiles);
    // Takes the dropped addresses: the files go to the run.
    void ProcessDroppedFiles(const QList<QUrl> &urls);

    void DragPopupMenuPopup();
    void RevalidateLastDocumentPopupClick();
    void DragDropOptionsPopupClick();
    void DragDropValidatorEngineOptionsClick();
    void DragDropHTMLConfigurationEditorClick();
    void DragDropBatchWizardClick();

    QLabel *TessalineIconImage = nullptr;
    QMenu *DragDropPopupMenu = nullptr;
    QAction *RevalidateLastDocumentPopup = nullptr;
    QAction *HideDragDropWindowPopup = nullptr;
    QAction *DragDropUseToolPopup = nullptr;
    QAction *DragDropUseValidatorPopup = nullptr;
    QAction *DragDropOptionsPopup = nullptr;
    QAction *DragDropValidatorEngineOptions = nullptr;
    QAction *DragDropHTMLConfigurationEditor = nullptr;
    QAction *DragDropBatchWizard = nullptr;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void buildPopupMenu();
    // The left button held on the window or the picture moves the window.
    void FormMouseMove();

    TVYXQEForm &m_form;
    DragDropCommands &m_commands;
    DroppedFilesRun *m_run = nullptr; // a child of the window
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class QComboBox;
class QDockWidget;
class QMenu;
class QTreeView;
class QWidget;
class StrStoreExW;
class StrStoreW;
class TVYXQEForm;
class interfaceclass;

// The two file-browser panels, "Shell 1" and "Shell 2" (numbered 0 and 1 here): each a
// folder tree over a file list with a filter box. The frame (filter box and containers) is
// made on the panel's first show or first question for its filter box, the tree and the list
// on the panel's first show once the window has been built; all live as long as the window. A
// double click opens the selected files; a drop onto them opens the dropped ones.
class ShellPanels : public QObject
{
public:
    // Puts the panels' frames into the window's two shell docks and takes over the Shell 1,
    // Shell 2 and Refresh Shell Windows commands.
    explicit ShellPanels(TVYXQEForm &form);
    ~ShellPanels() override;
    ShellPanels(const ShellPanels &) = delete;
    ShellPanels &operator=(const ShellPanels &) = delete;

    // The tree and list of every shown panel (from the window's first idle pass).
    void CreateShellPanels();
    // One panel's tree and list, when it has none and the window has been built.
    void CreateShellPanel(int shell);
    // FillShellFilterCombos flag: take the filter list as it is (else it is read again).
    static constexpr uint32_t kFiltersAsTheyAre = 0x1;
    // Both filter boxes get the filter list; only the first call of a run does anything.
    void FillShellFilterCombos(uint32_t flags);
    // The filter box's text "Caption (patterns)" filters the list; its index is kept. A text
    // without the patterns in parentheses changes nothing.
    void ShellListFileFilterComboChange(int shell);
    // Every made panel's list and tree read their folders again.
    void ViewRefreshShellWindowsClick();
    // A new folder in the list that has the focus, named in place; nothing elsewhere.
    void ShellListNewFolderClick();
    // The folder the tree shows: the status text, and the list follows it.
    void ShellTreeChange(int shell, const QString &folder);
    // A double click in a list: every selected file opens; a folder is opened in the list.
    void ShellListDblClickOpen(int shell, const QString &clicked);
    // The tree goes up one folder; false when the panel has no tree.
    bool folderUp(int shell);
    // Into the settings at shutdown: the trees' folders, the lists' columns.
    void storeSelectedFolders();
    void storeColumnWidths();

    QTreeView *tree(int shell) const { return m_shells[shell].tree; }
    QTreeView *list(int shell) const { return m_shells[shell].list; }
    // Makes the panel's frame when it has none.
    QComboBox *filterCombo(int shell);
    QMenu *listPopup() const { return m_listPopup; }
    // The folder the list shows; empty before the panel was made.
    QString folder(int shell) const { return m_shells[shell].folder; }

private:
    struct Shell
    {
        QString name; // "Shell 1"
        QPointer<QDockWidget> dock;
        QWidget *treePanel = nullptr; // the containers, made with the frame
        QWidget *listPanel = nullptr;
        QComboBox *filter = nullptr;
        QTreeView *tree = nullptr; // made on the first show; owned by their containers
        QTreeView *list = nullptr;
        QString folder;
        StrStoreW interfaceclass::*startFolder = nullptr;
        int32_t interfaceclass::*filterIndex = nullptr;
        StrStoreExW interfaceclass::*columnWidths = nullptr;
    };

    // The panel's frame, made once (the filter box gets the filter list when it was read).
    void buildFrame(int number);
    void fillFilter(Shell &panel, const QStringList &entries);
    // Fresh file models for the made tree and list: a refresh reads every folder again.
    void attachModels(int shell);
    void showFolder(int shell, const QString &folder);
    void applyFilter(int shell);
    void openFiles(const QStringList &paths);
    bool windowReady() const;

    TVYXQEForm &m_form;
    Shell m_shells[2];
    QMenu *m_listPopup = nullptr; // owned by the window
    bool m_filtersFilled = false;
};

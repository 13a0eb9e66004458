#pragma once

#include <QObject>
#include <QPointer>

class TDragDropForm;
class TVYXQEForm;

// The main window's Drag and Drop menu and the drop window it shows: which actions dropped
// files go through, the drop window shown or hidden with its place kept in the settings, and
// the default-tool dialog.
class DragDropCommands : public QObject
{
public:
    // A child of the form; it binds its commands to the form's router.
    explicit DragDropCommands(TVYXQEForm &form);
    DragDropCommands(const DragDropCommands &) = delete;
    DragDropCommands &operator=(const DragDropCommands &) = delete;

    void bind();
    // The drop window; null before it was first shown.
    TDragDropForm *dropWindow() const { return m_window; }
    // Shows or hides the drop window by the interface setting, making it on first need.
    void UpdateDragDropWindow();

    void DragDropViewDragDropWindowClick();
    void HideDragDropWindowClick();
    void DragDropUseToolClick();
    void DragDropUseValidatorClick();
    void DragDropOptionsClick();
    void DragAndDropMenuPopup();
    // The drop window's place into the settings.
    void storeWindowPlace();

private:
    void toggleDropAction(uint32_t bit);

    TVYXQEForm &m_form;
    QPointer<TDragDropForm> m_window; // a child of the form
};

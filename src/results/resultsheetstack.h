#pragma once

#include <QStackedWidget>

class QLabel;

// One results sheet's content: its view, or in its place the placeholder that asks for a
// validation first. A click on the placeholder emits placeholderClicked.
class ResultSheetStack : public QStackedWidget
{
    Q_OBJECT

public:
    // The view becomes a child of the stack.
    explicit ResultSheetStack(QWidget *view, QWidget *parent = nullptr);

    QWidget *view() const { return m_view; }
    // Made when first shown; null until then.
    QLabel *placeholder() const { return m_placeholder; }
    bool isPlaceholderShown() const { return currentWidget() != m_view; }
    void setPlaceholderShown(bool shown);

signals:
    void placeholderClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_view;                 // child
    QLabel *m_placeholder = nullptr; // child once made
};

// The placeholder's text, the same on every sheet.
inline constexpr const char16_t *kValidateFirstText =
    u"You must first validate the document (F6 or click here) to see the messages.";

/*
 * Shows either a results view or a clickable placeholder in the same space. setPlaceholderShown
 * switches between them and makes the label on first need; the event filter installed on that
 * label turns a mouse release into placeholderClicked.
 */
#include "results/resultsheetstack.h"

#include "app/qstringadapter.h"

#include <QEvent>
#include <QLabel>

ResultSheetStack::ResultSheetStack(QWidget *view, QWidget *parent)
    : QStackedWidget(parent), m_view(view)
{
    addWidget(m_view);
}

void ResultSheetStack::setPlaceholderShown(bool shown)
{
    if (!shown) {
        setCurrentWidget(m_view);
        return;
    }
    // Made once and then reused, so the filter is installed a single time and one click gives one
    // signal.
    if (m_placeholder == nullptr) {
        m_placeholder = new QLabel(this);
        m_placeholder->setObjectName(QStringLiteral("MessagesPanel"));
        m_placeholder->setAlignment(Qt::AlignCenter);
        m_placeholder->setWordWrap(true);
        m_placeholder->setCursor(Qt::PointingHandCursor);
        m_placeholder->installEventFilter(this);
        addWidget(m_placeholder);
    }
    // A text a validation put there ("Validating...", "A problem occurred.") ended with it:
    // the placeholder asks for a validation again.
    m_placeholder->setText(toQString(kValidateFirstText));
    setCurrentWidget(m_placeholder);
}

bool ResultSheetStack::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_placeholder && event->type() == QEvent::MouseButtonRelease)
        emit placeholderClicked();
    // The release is reported but not consumed.
    return QStackedWidget::eventFilter(watched, event);
}

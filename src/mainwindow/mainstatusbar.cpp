/*
 * Lays out the main window's status bar and carries out the output calls of StatusBarPort on it.
 * The constructor creates the labels and separators from left to right, and the setters then write
 * into those labels. Status text goes through showNow, which paints it at once when the window is
 * exposed, while the other fields wait for the normal repaint.
 */
#include "mainwindow/mainstatusbar.h"

#include "app/qstringadapter.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QWindow>

#include <chrono>

namespace {

// Plain falls through to an invalid QColor, which setStatusText takes as a request for the bar's
// own text colour.
QColor emphasisColour(StatusEmphasis emphasis)
{
    switch (emphasis) {
    case StatusEmphasis::Error:
        return QColor(0xFF, 0x00, 0x00);
    case StatusEmphasis::Success:
        return QColor(0x00, 0x80, 0x00);
    case StatusEmphasis::Notice:
        return QColor(0x00, 0x00, 0x80);
    case StatusEmphasis::Plain:
        break;
    }
    return QColor();
}

} // namespace

MainStatusBar::MainStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("TBXStatusBar"));
    // Permanent items: a temporary message would hide the others.
    DocLocationStatusBarLabel = addItem("DocLocationStatusBarLabel", QStringLiteral("1: 1"), 0);
    addSeparator();
    EditorStatusBarInsOvrLabel = addItem("EditorStatusBarInsOvrLabel", QStringLiteral("INS"), 0);
    addSeparator();
    DocModifiedStatusBarLabel = addItem("DocModifiedStatusBarLabel", QString(), 0);
    addSeparator();
    // The stretch of 1 gives this label the spare width; the other items have 0.
    StatusTextStatusBarLabel = addItem("StatusTextStatusBarLabel", QString(), 1);
    StatusTextStatusBarLabel->setTextFormat(Qt::PlainText);
    // A long text must not widen the window.
    StatusTextStatusBarLabel->setMinimumWidth(1);
    StatusTextStatusBarLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QLabel *MainStatusBar::addItem(const char *name, const QString &text, int stretch)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(4, 0, 4, 0);
    addPermanentWidget(label, stretch);
    return label;
}

void MainStatusBar::addSeparator()
{
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    addPermanentWidget(line);
}

void MainStatusBar::setStatusText(std::u16string_view text, StatusEmphasis emphasis)
{
    QLabel *label = StatusTextStatusBarLabel;
    const QColor colour = emphasisColour(emphasis);
    // Colour and weight are set again on every call, so a red, bold error leaves no trace on a
    // plain text that follows.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     colour.isValid() ? colour : this->palette().color(QPalette::WindowText));
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(emphasis != StatusEmphasis::Plain);
    label->setFont(font);
    label->setText(toQString(text));
    showNow(label);
}

// Colour and bold may stay as they are, because the next setStatusText sets both.
void MainStatusBar::clearStatusText()
{
    StatusTextStatusBarLabel->clear();
    showNow(StatusTextStatusBarLabel);
}

// A status text shows at once, also while its caller keeps the event loop waiting. A window
// not on the screen yet gets it with its first paint: painting it there now would only be
// painted over.
void MainStatusBar::showNow(QLabel *label)
{
    // The handle is null until the top-level window has a native window.
    const QWindow *handle = window()->windowHandle();
    if (handle != nullptr && handle->isExposed())
        label->repaint();
    else
        label->update();
}

void MainStatusBar::setField(Field field, std::u16string_view text)
{
    // A field other than Location or InsertMode ends up in the document state label.
    QLabel *label = DocModifiedStatusBarLabel;
    if (field == Field::Location)
        label = DocLocationStatusBarLabel;
    else if (field == Field::InsertMode)
        label = EditorStatusBarInsOvrLabel;
    label->setText(toQString(text));
}

void MainStatusBar::setWindowCaption(std::u16string_view text)
{
    if (QWidget *form = window())
        form->setWindowTitle(toQString(text));
}

void MainStatusBar::beep()
{
    QApplication::beep();
}

// The 32-bit count wraps after 2^32 ms, about 49.7 days. Take differences in uint32_t, which stay
// right across one wrap: 5 - 4294967290 gives 11.
uint32_t MainStatusBar::tickCount()
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set.
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

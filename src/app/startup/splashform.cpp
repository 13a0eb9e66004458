#include "app/startup/splashform.h"

#include "app/productinfo.h"
#include "app/qstringadapter.h"
#include "app/windows/screendensity.h"

#include <QBackingStore>
#include <QColor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int kClientWidth = 568; // at 96 pixels per inch
constexpr int kLabelWidth = 540;
constexpr int kLargeTextHeight = 13; // character height in pixels

QLabel *addLabel(QWidget *parent, QVBoxLayout *layout, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    layout->addWidget(label);
    return label;
}

} // namespace

TSplashForm::TSplashForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setWindowTitle(QStringLiteral("Tessaline"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    outer->addWidget(Panel1);
    auto *layout = new QVBoxLayout(Panel1);

    LoadingLabel = addLabel(Panel1, layout, "LoadingLabel", QStringLiteral("Loading Tessaline..."));
    QFont large = LoadingLabel->font();
    large.setPixelSize(ScaleForDpi(kLargeTextHeight));
    large.setBold(true);
    LoadingLabel->setFont(large);
    // A palette rather than a style sheet: a sheet gives the label a style of its own, made
    // and polished while every start waits for its splash.
    QPalette navy = LoadingLabel->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    LoadingLabel->setPalette(navy);
    LoadingLabel->setFixedWidth(ScaleForDpi(kLabelWidth));

    Copyright = addLabel(Panel1, layout, "Copyright", QString());
    VyxHomeLinkLabel = addLabel(Panel1, layout, "VyxHomeLinkLabel", QString());
    const QString site = toQString(kMakerWebServer);
    VyxHomeLinkLabel->setText(
        QStringLiteral("<a href=\"%1\" style=\"color: navy\">%1</a>").arg(site));
    VyxHomeLinkLabel->setOpenExternalLinks(true);
    QFont link = VyxHomeLinkLabel->font();
    link.setPixelSize(ScaleForDpi(kLargeTextHeight));
    link.setUnderline(true);
    VyxHomeLinkLabel->setFont(link);

    StatusLabel = addLabel(Panel1, layout, "StatusLabel", QStringLiteral("Status"));
    QFont bold = StatusLabel->font();
    bold.setBold(true);
    StatusLabel->setFont(bold);
    StatusLabel->setAlignment(Qt::AlignCenter);

    setFixedWidth(ScaleForDpi(kClientWidth));
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSplashForm::setCopyrightText(const QString &text)
{
    Copyright->setToolTip(text);
    Copyright->setText(
        Copyright->fontMetrics().elidedText(text, Qt::ElideRight, ScaleForDpi(kLabelWidth)));
}

void TSplashForm::showWhole()
{
    m_paintedWhole = false;
    show();
    // Where the window system exposes a new window at once (the offscreen platform) the show
    // has painted all of it; elsewhere the exposure waits for the event loop, which the start
    // keeps waiting, so it is painted here.
    if (!m_paintedWhole)
        repaint();
}

void TSplashForm::paintEvent(QPaintEvent *event)
{
    if ((QRegion(rect()) - event->region()).isEmpty())
        m_paintedWhole = true;
    QWidget::paintEvent(event);
}

void TSplashForm::showStatusNow()
{
    // Only the status line changed: the rest of the window is already in the backing store.
    StatusLabel->repaint();
    if (QBackingStore *store = backingStore(); store != nullptr && windowHandle() != nullptr)
        store->flush(QRegion(rect()), windowHandle());
}

void TSplashForm::FormMouseMove(Qt::MouseButtons buttons)
{
    if ((buttons & Qt::LeftButton) && windowHandle() != nullptr)
        windowHandle()->startSystemMove();
}

void TSplashForm::mouseMoveEvent(QMouseEvent *event)
{
    FormMouseMove(event->buttons());
    QWidget::mouseMoveEvent(event);
}

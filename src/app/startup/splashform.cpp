#include "app/startup/splashform.h"

#include "app/productinfo.h"
#include "app/qstringadapter.h"
#include "app/services/desktoplauncher.h"
#include "app/windows/screendensity.h"

#include <QBackingStore>
#include <QColor>
#include <QFontMetricsF>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QRegion>
#include <QScreen>
#include <QSizePolicy>
#include <QStyle>
#include <QUrl>
#include <QWindow>
#include <QtMath>

namespace {

constexpr int kClientWidth = 568; // at 96 pixels per inch
constexpr int kLabelWidth = 540;

QLabel *addLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TSplashForm::TSplashForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setWindowTitle(QStringLiteral("Tessaline"));
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);

    // A palette rather than a style sheet: a sheet gives a label a style of its own, made and
    // polished while every start waits for its splash.
    QPalette navy = palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));

    LoadingLabel = addLabel(Panel1, "LoadingLabel", QStringLiteral("Loading Tessaline..."));
    // The labels keep to the window's font, bold or underlined: each other size or weight is
    // a font of its own that every start loads and draws its letters from anew.
    QFont loading = LoadingLabel->font();
    loading.setBold(true);
    LoadingLabel->setFont(loading);
    LoadingLabel->setPalette(navy);

    Copyright = addLabel(Panel1, "Copyright", QString());

    // The address drawn as a link in plain text: a rich-text label builds a text document
    // and its layout for one line.
    const QString site = toQString(kMakerWebServer);
    VyxHomeLinkLabel = addLabel(Panel1, "VyxHomeLinkLabel", site);
    QFont link = VyxHomeLinkLabel->font();
    link.setUnderline(true);
    VyxHomeLinkLabel->setFont(link);
    VyxHomeLinkLabel->setPalette(navy);
    VyxHomeLinkLabel->setCursor(Qt::PointingHandCursor);
    VyxHomeLinkLabel->installEventFilter(this);

    StatusLabel = addLabel(Panel1, "StatusLabel", QStringLiteral("Status"));
    QFont bold = StatusLabel->font();
    bold.setBold(true);
    StatusLabel->setFont(bold);
    StatusLabel->setAlignment(Qt::AlignCenter);

    placeLabels();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSplashForm::placeLabels()
{
    // One line each, top to bottom, as a column layout would place them, but from the fonts'
    // line heights alone: a layout measures every text (shaping it) to learn those heights.
    QStyle *look = style();
    const int margin = Panel1->frameWidth() + look->pixelMetric(QStyle::PM_LayoutTopMargin);
    int spacing = look->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    if (spacing < 0)
        spacing = look->combinedLayoutSpacing(QSizePolicy::Label, QSizePolicy::Label, Qt::Vertical,
                                              nullptr, Panel1);
    const int width = ScaleForDpi(kClientWidth);
    int top = margin;
    for (QLabel *label : {LoadingLabel, Copyright, VyxHomeLinkLabel, StatusLabel}) {
        const int height = qCeil(QFontMetricsF(label->font()).height());
        const int labelWidth =
            label == LoadingLabel ? ScaleForDpi(kLabelWidth) : width - 2 * margin;
        label->setGeometry(margin, top, labelWidth, height);
        top += height + spacing;
    }
    setFixedSize(width, top - spacing + margin);
    Panel1->setGeometry(rect());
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

bool TSplashForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == VyxHomeLinkLabel && event->type() == QEvent::MouseButtonRelease) {
        auto *release = static_cast<QMouseEvent *>(event);
        if (release->button() == Qt::LeftButton &&
            VyxHomeLinkLabel->rect().contains(release->position().toPoint()))
            (void)desktopLauncher().openUrl(QUrl(VyxHomeLinkLabel->text()));
    }
    return QWidget::eventFilter(watched, event);
}

void TSplashForm::mouseMoveEvent(QMouseEvent *event)
{
    FormMouseMove(event->buttons());
    QWidget::mouseMoveEvent(event);
}

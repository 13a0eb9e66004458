#include "app/startup/splashform.h"

#include <QLabel>
#include <QVBoxLayout>

TSplashForm::TSplashForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Tessaline Professional v15.0401"));
    auto *layout = new QVBoxLayout(this);
    LoadingLabel = new QLabel(QStringLiteral("Loading Tessaline Professional v15.0401"), this);
    QFont large = LoadingLabel->font();
    large.setPointSizeF(large.pointSizeF() * 1.4);
    large.setBold(true);
    LoadingLabel->setFont(large);
    StatusLabel = new QLabel(this);
    NoticeLabel =
        new QLabel(QStringLiteral("HTML, XHTML and CSS checking for Linux, by Brindlecote."), this);
    layout->addWidget(LoadingLabel);
    layout->addWidget(StatusLabel);
    layout->addStretch();
    layout->addWidget(NoticeLabel);
    resize(420, 180);
}

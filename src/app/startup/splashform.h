#pragma once

#include <QWidget>

class QLabel;

// The start-up window: the product and version, one status line and a notice.
class TSplashForm : public QWidget
{
    Q_OBJECT

public:
    explicit TSplashForm(QWidget *parent = nullptr);

    QLabel *LoadingLabel = nullptr; // owned by the window
    QLabel *StatusLabel = nullptr;  // owned by the window
    QLabel *NoticeLabel = nullptr;  // owned by the window
};

#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>

constexpr int kOptionsWindowWaitMs = 20000;

// The library's options window runs its own modal loop: the step plays the user's part once it
// is up; a window left open past the deadline is cancelled so that a failure cannot hang.
inline void onOptionsWindow(std::function<void(QDialog &)> step)
{
    auto *poll = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, step] {
        auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (window != nullptr && window->objectName() == QLatin1String("ValOptionsForm")) {
            poll->deleteLater();
            poll->stop();
            step(*window);
            if (window->isVisible())
                window->reject();
        } else if (started->elapsed() > kOptionsWindowWaitMs) {
            poll->deleteLater();
            poll->stop();
            if (window != nullptr)
                window->reject();
        }
    });
    poll->start(10);
}

inline QString currentPage(QDialog &window)
{
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("OptionsPages"));
    return pages != nullptr && pages->currentWidget() != nullptr ? pages->currentWidget()->objectName()
                                                                 : QString();
}



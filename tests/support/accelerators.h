#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QStackedWidget>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

#include <string>

// Where one Alt key names two controls, the first press goes to one and the second to the
// other, and neither acts. These are the keys that name more than one of the controls a window
// shows (buttons, labels of a control, checkable group boxes, tabs), as "Alt+A: Replace &All,
// &All text" lines; every page of a stack or tab control is looked at as the user turns to it.
// Empty when each names one control.
inline std::string duplicateAccelerators(QWidget &window)
{
    const auto shown = [&window] {
        QMap<QString, QStringList> named;
        const auto claim = [&named](const QString &text) {
            const QKeySequence key = QKeySequence::mnemonic(text);
            if (!key.isEmpty())
                named[key.toString()].append(text);
        };
        for (QWidget *control : window.findChildren<QWidget *>()) {
            if (!control->isVisibleTo(&window))
                continue;
            if (auto *button = qobject_cast<QAbstractButton *>(control))
                claim(button->text());
            else if (auto *label = qobject_cast<QLabel *>(control); label && label->buddy())
                claim(label->text());
            else if (auto *group = qobject_cast<QGroupBox *>(control);
                     group && group->isCheckable())
                claim(group->title());
            else if (auto *tabs = qobject_cast<QTabBar *>(control))
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->isTabVisible(i))
                        claim(tabs->tabText(i));
        }
        QStringList twice;
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            if (it->size() > 1)
                twice.append(it.key() + QStringLiteral(": ") + it->join(QStringLiteral(", ")));
        return twice;
    };
    QStringList found = shown();
    for (QStackedWidget *stack : window.findChildren<QStackedWidget *>()) {
        const int current = stack->currentIndex();
        for (int page = 0; page < stack->count(); ++page) {
            stack->setCurrentIndex(page);
            for (const QString &twice : shown())
                if (!found.contains(twice))
                    found.append(twice);
        }
        stack->setCurrentIndex(current);
    }
    return found.join(u'\n').toStdString();
}

#pragma once

#include <QObject>

#include <functional>

// Asks for an idle pass after each piece of user input reaches the application (keys, mouse
// buttons, the wheel, focus and activation changes), so enabled states follow what the user
// did. Moving the mouse asks for nothing, and nothing asks again by itself: an idle program
// runs no passes.
class InputIdleTrigger : public QObject
{
public:
    // Installs itself on the application while it exists.
    explicit InputIdleTrigger(std::function<void()> requestPass);
    ~InputIdleTrigger() override;
    InputIdleTrigger(const InputIdleTrigger &) = delete;
    InputIdleTrigger &operator=(const InputIdleTrigger &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_requestPass;
};

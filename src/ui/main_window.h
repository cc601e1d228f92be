#pragma once

#include <QWidget>
#include <memory>

namespace telvix::ui {

struct WindowContext;

// The top-level window. Owns the state its handlers share; on destruction it stops every
// background task before any control goes, so closing the window ends the program cleanly.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    WindowContext& context() { return *m_ctx; }

protected:
    // Closing the window is a request to quit: it may ask first, as the Quit button does.
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<WindowContext> m_ctx;
};

}  // namespace telvix::ui

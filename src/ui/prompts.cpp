#include "prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

class DialogPrompts : public Prompts {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
    }
    bool confirm(QWidget* parent, const QString& title, const QString& text) override {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::Cancel,
                                     QMessageBox::Cancel) == QMessageBox::Yes;
    }
    bool question(QWidget* parent, const QString& title, const QString& text) override {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override {
        return QFileDialog::getExistingDirectory(parent, caption, dir);
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& path, const QString& filter,
                         Existing existing) override {
        return QFileDialog::getSaveFileName(parent, caption, path, filter, nullptr,
                                            existing == Existing::Offer ? QFileDialog::DontConfirmOverwrite
                                                                        : QFileDialog::Options());
    }
};

DialogPrompts dialogs;
Prompts* installed = nullptr;

} // namespace

Prompts& Prompts::current() {
    return installed ? *installed : dialogs;
}

void Prompts::install(Prompts* prompts) {
    installed = prompts;
}

bool tip(QWidget* owner, const QString& text) {
    QPointer<QWidget> self(owner);
    Prompts::current().information(owner, QString::fromLatin1(TipTitle), text);
    return self && owner->isVisible();
}

void tipLater(QWidget* owner, const QString& text, std::function<void()> then) {
    QTimer::singleShot(0, owner, [owner, text, then = std::move(then)] {
        if (owner->isVisible() && tip(owner, text) && then) then();
    });
}

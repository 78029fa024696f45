#pragma once

#include <QMetaObject>
#include <QPlainTextEdit>

class WireLog;

// Shows a wire log, one line an entry, newest at the bottom, bounded like the log itself.
// It follows the log only while it is shown: a hidden view takes no updates and catches up
// when it is shown again, so a closed window costs the link nothing.
class WireLogView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit WireLogView(WireLog& log, QWidget* parent = nullptr);

    WireLog& log() const { return wireLog; }
    // Takes what the log has gained since the last look.
    void catchUp();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    WireLog& wireLog;
    quint64 seen = 0; // the sequence number of the last entry shown
    QMetaObject::Connection following;
};

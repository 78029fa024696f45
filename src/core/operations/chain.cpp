#include "chain.h"

#include "frames.h"
#include "operation.h"
#include "timing.h"

#include <QObject>
#include <memory>

using Next = Operation::Next;

ChainStep chainRow(const QString& tag, std::function<QByteArray()> frame, int wait,
                   std::function<Flow(const QByteArray& ack)> answered) {
    ChainStep row;
    row.tag = tag;
    row.frame = std::move(frame);
    row.wait = wait;
    row.answered = std::move(answered);
    return row;
}

Operation* runChain(SerialPort& link, QString& tag, Chain chain, QObject* owner) {
    const Timing t = timing();
    const int pause = t.stepPauseMs;
    const int count = chain.steps.size();
    auto succeeded = std::make_shared<bool>(false);
    // The pace the chain is at now, and whether each row's last frame wrote a parameter.
    auto pace = std::make_shared<Pace>(chain.pace);
    auto wrote = std::make_shared<QVector<bool>>(count, false);

    // The wait after step `from` and before step `target` (count: the chain's end).
    const auto between = [pause, count, pace, wrote, steps = chain.steps, settle = chain.settleMs,
                          afterRead = t.fastAfterReadMs](int from, int target) {
        if (*pace == Pace::Fast) return wrote->at(from) ? settle : afterRead;
        const int after = steps.at(from).pauseAfter ? pause : 0;
        return after + (target < count && steps.at(target).pauseBefore ? pause : 0);
    };
    // Where the engine goes from step `from` on `flow`.
    const auto go = [between, count, succeeded](int from, const Flow& flow) {
        switch (flow.kind) {
        case Flow::Next:
        case Flow::To:
        case Flow::Skip: {
            const int target = flow.kind == Flow::Next ? from + 1
                               : flow.kind == Flow::To ? flow.index
                                                       : from + 1 + flow.index;
            if (target >= count) {
                *succeeded = true;
                return Next::finish(between(from, count));
            }
            return Next::step(target, between(from, target));
        }
        case Flow::Done:
            *succeeded = true;
            return Next::finish();
        case Flow::Unusable:
            return Next::fail();
        case Flow::Fail:
            break;
        }
        return Next::finish();
    };

    QVector<Operation::Step> engineSteps;
    for (int i = 0; i < count; ++i) {
        const ChainStep& row = chain.steps.at(i);
        Operation::Step s;
        s.tag = row.tag;
        s.frame = [frame = row.frame, wrote, i] {
            const QByteArray f = frame();
            (*wrote)[i] = frames::writesParameter(f);
            return f;
        };
        s.wait = row.wait;
        s.pace = [pace] { return *pace; };
        s.onRetry = [retrying = row.retrying, pace, fellBack = chain.fellBack](int state) {
            // A first attempt that went unanswered: the driver wants more time than the fast pace
            // gives it, so the rest of the chain goes at the windows' pace.
            if (*pace == Pace::Fast) {
                *pace = Pace::Windows;
                if (fellBack) fellBack();
            }
            if (retrying) retrying(state);
        };
        s.onAcked = [go, i, answered = row.answered](const QByteArray& ack) {
            return go(i, answered ? answered(ack) : Flow::next());
        };
        s.onFailed = [go, i, failed = row.failed, item = row.item, stepFailed = chain.stepFailed,
                      endsOnLoss = chain.endsOnLoss](ExchangeFailure how) {
            if (stepFailed) stepFailed(item, how);
            if (endsOnLoss && how == ExchangeFailure::Vanished) return go(i, Flow::fail());
            const Flow flow = failed ? failed() : Flow::fail();
            // A failure branch that finds the answer unusable again ends the chain.
            return go(i, flow.kind == Flow::Unusable ? Flow::fail() : flow);
        };
        engineSteps << s;
    }

    auto* op = new Operation(link, tag, engineSteps, owner);
    if (chain.finished)
        QObject::connect(op, &Operation::finished, owner,
                         [succeeded, finished = chain.finished] { finished(*succeeded); });
    const bool pauseFirst = chain.pace == Pace::Windows && count > 0 && chain.steps.first().pauseBefore;
    op->start(0, chain.leadMs + (pauseFirst ? pause : 0));
    return op;
}

int stepPausesOf(const Chain& chain) {
    int pauses = 0;
    for (int i = 0; i < chain.steps.size(); ++i) {
        pauses += chain.steps.at(i).pauseBefore ? 1 : 0;
        // A pause after the last row ends the chain later too.
        pauses += chain.steps.at(i).pauseAfter ? 1 : 0;
    }
    return pauses;
}

void cancelChains(QObject* owner) {
    for (Operation* op : owner->findChildren<Operation*>(QString(), Qt::FindDirectChildrenOnly))
        op->cancel();
}

#pragma once
// Requests to the desktop portal and their answers: a portal method returns a request object at
// once and answers later with a Response signal on it, (response code, results). This class
// sends the requests, matches every Response to its request, keeps the short deadline for
// questions the desktop answers by itself, and lets a request that waits for the user wait.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>

namespace platform::portal {

class PortalRequests : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariantMap&)>;
    using AnyAnswer = std::function<void(uint, const QVariantMap&)>;

    // `fail` gets the reason for anything that is not a usable answer; `waitForUser` is called
    // when a request that waits for the user passed the usual time without an answer.
    PortalRequests(QDBusConnection bus, QString service, QString path, QString interface,
                   int answerTimeoutMs, std::function<void(const QString&)> fail,
                   std::function<void()> waitForUser, QObject* parent = nullptr);

    // Calls `method` with `arguments` whose last one is the options (a handle_token is added);
    // `handler` gets the results of a successful Response. Whatever else comes (an error, a
    // reply or Response of another shape, a refusal, no answer within the deadline) goes to
    // `fail`, with `what` in the reason. With `anyAnswer` the request waits for the user: it has
    // no deadline (after the usual time `waitForUser` is called), and every Response of the
    // right shape goes to `anyAnswer`.
    void Send(const QString& what, const QString& method, QVariantList arguments, Handler handler,
              AnyAnswer anyAnswer = {});

    // Forgets every request: answers that come for them are ignored. With `stop`, answers that
    // come before their request's name is known are not kept any more either (for good).
    void Forget(bool stop);
    // Forgets the requests that wait for the user (their answer came another way).
    void ForgetWaiting();

    QString NoAnswer(const QString& what) const;
    static QString Signature(const QDBusMessage& message);

private slots:
    void OnResponseMessage(const QDBusMessage& signal);

private:
    struct Pending {
        int id = 0;
        QString what; // for the log: "a shortcuts session", ...
        Handler handler;
        std::shared_ptr<QTimer> deadline;
        // Set for a request that waits for the user: it gets every answer, refusals included
        // (a desktop may refuse and bind all the same).
        AnyAnswer anyAnswer;
    };

    void Answer(const Pending& request, const QDBusMessage& signal);
    QString RequestPath(const QString& token) const;

    QDBusConnection bus_;
    const QString service_, path_, interface_;
    const int answerTimeoutMs_;
    std::function<void(const QString&)> fail_;
    std::function<void()> waitForUser_;
    bool stopped_ = false;
    int tokens_ = 0;
    int requests_ = 0;
    std::map<QString, Pending> pending_;    // request path -> what waits for its Response
    std::map<QString, QDBusMessage> early_; // answers on paths no request holds yet
};

} // namespace platform::portal

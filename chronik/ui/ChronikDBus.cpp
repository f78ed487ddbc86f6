/*
 * Connects the designer and the event log viewer over the session bus, with both ends of the link
 * in one place. A client claims a viewer through its well-known name, learns its unique name and
 * sends every later call there. On the viewer's side each such call passes the client check and
 * then runs on the automation object, at once or after the window's current command. Method errors
 * cross the bus as error names, which the client turns back into exceptions, so both sides must
 * agree on names, path and argument types. The rest registers the viewer with the bus and holds
 * the names by which a running designer or viewer is found.
 */
#include "chronik/ui/ChronikDBus.h"

#include "chronik/ChronikBusy.h"
#include "chronik/ChronikStartup.h"
#include "platform/ModalWatch.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QMap>
#include <QMetaObject>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace korvalin::ui {

namespace {

const QString kService = QString::fromLatin1(ChronikStartup::kServiceName);
// Inside ViewerPresence the plain name `kPath` means that class's own "/Viewer", not this
// constant.
const QString kPath = QString::fromLatin1(ChronikStartup::kObjectPath);
const QString kInterface = QString::fromLatin1(ChronikStartup::kInterface);

// A call may wait while the viewer opens its database or is busy with a long operation.
constexpr int kCallTimeoutMs = ChronikDBusClient::kCallTimeoutMs;
// Another client may claim a viewer between its start and ours; then a new one is started.
constexpr int kClaimAttempts = 20;

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

ChronikDBusService::ChronikDBusService(IChronikAutomation& automation, QDBusConnection connection, QObject* parent)
    : QObject(parent), automation_(automation), connection_(std::move(connection))
{
}

ChronikDBusService::~ChronikDBusService()
{
    // Calls still waiting for a command of the window go unanswered with the viewer.
    platform::ModalWatch::Gone(this);
    connection_.unregisterObject(kPath);
    // Claim has already given the name up, so only an instance that was never claimed still has it
    // to release.
    if (client_.isEmpty())
        connection_.unregisterService(kService);
}

bool ChronikDBusService::Start(QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!connection_.isConnected())
        return fail(QStringLiteral("no session bus: ") + connection_.lastError().message());
    // The object goes up before the name: a call that waits for the name is delivered as soon as
    // the name is taken, and must find the object there. Only the slots marked Q_SCRIPTABLE are
    // exported.
    if (!connection_.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots))
        return fail(QStringLiteral("cannot register the object: ") + connection_.lastError().message());
    if (!connection_.registerService(kService))
        return fail(QStringLiteral("cannot take the name ") + kService + QStringLiteral(": ") +
                    connection_.lastError().message());
    return true;
}

QString ChronikDBusService::Claim()
{
    // A direct call inside the process has no sender to serve, so it gets the name without
    // claiming anything.
    if (!calledFromDBus())
        return connection_.baseService();
    if (Refused())
        return {};
    // A claim is final for the life of the instance: a second Claim gets this error even when it
    // comes from the same client.
    if (!client_.isEmpty()) {
        sendErrorReply(QString::fromLatin1(kErrorClaimed), QStringLiteral("this viewer serves another client"));
        return {};
    }
    // This is the caller's unique bus name, such as ":1.42". FromClient compares against it and
    // the watcher below follows it, so both mean this one connection and not a program.
    client_ = message().service();
    // The next client's call starts a viewer of its own.
    connection_.unregisterService(kService);
    watcher_ = new QDBusServiceWatcher(client_, connection_, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { emit ClientGone(); });
    // A client that left before the watch began is gone as well.
    if (!connection_.interface()->isServiceRegistered(client_).value())
        QMetaObject::invokeMethod(this, [this] { emit ClientGone(); }, Qt::QueuedConnection);
    // The unique name stays valid after the well-known one is given up, and is the only address at
    // which the client can still reach this instance.
    return connection_.baseService();
}

void ChronikDBusService::Release()
{
    // A stranger's call has already been answered with an error here, and must not end the viewer
    // for the real client.
    if (!FromClient())
        return;
    // The signal is queued because it makes the program quit: the slot returns first, so the reply
    // to Release is sent before the event loop ends.
    QMetaObject::invokeMethod(this, [this] { emit ClientGone(); }, Qt::QueuedConnection);
}

// Both callers test calledFromDBus() first, which matters because sendErrorReply works only while
// a bus call is being handled.
bool ChronikDBusService::Refused()
{
    if (refusal_.isEmpty())
        return false;
    sendErrorReply(QString::fromLatin1(kErrorUnusable), refusal_);
    // Queued so that the signal, which ends the program, comes after this call has been dealt
    // with.
    QMetaObject::invokeMethod(this, [this] { emit ClientGone(); }, Qt::QueuedConnection);
    return true;
}

bool ChronikDBusService::FromClient()
{
    // Calls made inside the process are not subject to the claim.
    if (!calledFromDBus())
        return true;
    if (Refused())
        return false;
    // Until a client has claimed the instance `client_` is empty and every bus caller is turned
    // away.
    if (!client_.isEmpty() && message().service() == client_)
        return true;
    sendErrorReply(QString::fromLatin1(kErrorNotClient), QStringLiteral("call Claim first; this viewer serves its client only"));
    return false;
}

// Works without the bus call's context, so Serve can use it both at once and later from the
// delayed task. `result` is set only on success, the two error strings only on failure.
bool ChronikDBusService::Answer(const std::function<QVariant()>& method, QVariant& result, QString& errorName,
                                QString& errorText)
{
    try {
        result = method();
        return true;
    } catch (const ChronikMethodError& e) {
        // Each kind other than InvalidArgument travels as kErrorDatabase. Invoke on the client's
        // side reverses this mapping, so a new kind needs a change in both places.
        errorName = QString::fromLatin1(e.GetKind() == ChronikMethodError::Kind::InvalidArgument ? kErrorInvalidArgument
                                                                                                : kErrorDatabase);
        errorText = QString::fromUtf8(e.what());
        return false;
    }
}

QVariant ChronikDBusService::Serve(std::function<QVariant()> method)
{
    // FromClient has sent the error by now, and QtDBus then ignores what the slot returns.
    if (!FromClient())
        return {};
    QVariant result;
    QString errorName, errorText;
    if (calledFromDBus() && IsChronikMidCommand()) {
        // The call came in while a command of the window walks or switches the database (it
        // processes pending events on the way): it is answered once the command is done, so
        // that an event is stored after the command's work and in the order it came.
        setDelayedReply(true);
        // The call's message is copied now because message() is valid only while the slot runs.
        // For the same reason the task answers through the connection instead of sendErrorReply. A
        // method without a result leaves `value` invalid and gets an empty reply, which still ends
        // the client's wait.
        platform::WhenLoopsReturn(this, [this, call = message(), method = std::move(method)] {
            QVariant value;
            QString name, text;
            if (!Answer(method, value, name, text))
                connection_.send(call.createErrorReply(name, text));
            else
                connection_.send(value.isValid() ? call.createReply(value) : call.createReply());
        });
        // With the reply delayed, this empty value is not sent; the task above gives the answer.
        return {};
    }
    if (!Answer(method, result, errorName, errorText))
        sendErrorReply(errorName, errorText);
    return result;
}

void ChronikDBusService::AddEvent(int subtypeId, double time, int milliseconds, const QString& device,
                                  const QString& details, int kdfId)
{
    // Capturing by value copies the strings, which a delayed call needs: the slot's reference
    // parameters are gone by the time it runs.
    Serve([=, this] {
        automation_.AddEvent(subtypeId, time, milliseconds, device.toStdString(), details.toStdString(), kdfId);
        return QVariant();
    });
}

void ChronikDBusService::SetVisible(int show)
{
    Serve([=, this] {
        // The client sends 1 or 0; any other non-zero number also shows the window.
        automation_.SetVisible(show != 0);
        return QVariant();
    });
}

int ChronikDBusService::GetNumClasses()
{
    // An invalid result converts to 0, but a bus caller does not receive that 0: it gets the error
    // or the delayed answer instead. The same holds for the empty strings below.
    return Serve([this] { return QVariant(automation_.GetNumClasses()); }).toInt();
}

QString ChronikDBusService::GetClassName(int classIndex)
{
    return Serve([=, this] { return QVariant(Q(automation_.GetClassName(classIndex))); }).toString();
}

int ChronikDBusService::GetNumSubtypesInClass(int classIndex, int model)
{
    return Serve([=, this] { return QVariant(automation_.GetNumSubtypesInClass(classIndex, model)); }).toInt();
}

QString ChronikDBusService::GetSubtypeName(int classIndex, int subtypeIndex, int model)
{
    return Serve([=, this] { return QVariant(Q(automation_.GetSubtypeName(classIndex, subtypeIndex, model))); })
        .toString();
}

QString ChronikDBusService::GetSubtypeFormatString(int subtypeId)
{
    return Serve([=, this] { return QVariant(Q(automation_.GetSubtypeFormatString(subtypeId))); }).toString();
}

QString ChronikDBusService::GetString(int stringCode)
{
    return Serve([=, this] { return QVariant(Q(automation_.GetString(stringCode))); }).toString();
}

int ChronikDBusService::GetSubtypeID(int classIndex, int subtypeIndex, int model)
{
    // -1 (no such subtype) also for a call answered with an error.
    const QVariant id = Serve([=, this] { return QVariant(automation_.GetSubtypeID(classIndex, subtypeIndex, model)); });
    // Converting an invalid QVariant directly would give 0 instead of -1.
    return id.isValid() ? id.toInt() : -1;
}

void ChronikDBusService::AddKDF(const QString& name, int kdfId)
{
    Serve([=, this] {
        automation_.AddKDF(name.toStdString(), kdfId);
        return QVariant();
    });
}

// --- the client ---------------------------------------------------------------------------

namespace {

/// Calls a method of the viewer and returns its result, or throws by the kind of failure.
QVariant Invoke(QDBusConnection& connection, const QString& viewer, int timeoutMs, const char* method,
                const QVariantList& args = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(viewer, kPath, kInterface, QString::fromLatin1(method));
    call.setArguments(args);
    // Blocks the calling thread without running its event loop, so the caller's window stands
    // still until the reply or the time-out.
    const QDBusMessage reply = connection.call(call, QDBus::Block, timeoutMs);
    // A method without a result has no arguments in its reply; value(0) then gives an invalid
    // QVariant instead of failing.
    if (reply.type() == QDBusMessage::ReplyMessage)
        return reply.arguments().value(0);
    // The error's name alone selects the exception; the text is only passed on. A name not handled
    // below, such as kErrorNotClient, ends as ChronikConnectionError.
    const QString name = reply.errorName();
    const std::string what = std::string(method) + ": " + reply.errorMessage().toStdString();
    if (name == QLatin1String(ChronikDBusService::kErrorInvalidArgument))
        throw ChronikMethodError(ChronikMethodError::Kind::InvalidArgument, what);
    if (name == QLatin1String(ChronikDBusService::kErrorDatabase))
        throw ChronikMethodError(ChronikMethodError::Kind::Database, what);
    // No answer in time from a viewer still on the bus: it is busy (or stopped), not gone,
    // and it holds its database until it ends.
    const bool noAnswer = reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                          reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout");
    // A viewer that has left the bus fails this test and counts as a lost connection. The seconds
    // in the text are whole ones: 60000 ms reads as 60 s, 1500 ms as 1 s.
    if (noAnswer && connection.isConnected() && connection.interface()->isServiceRegistered(viewer).value())
        throw ChronikBusyError("the event log viewer Chronik did not answer " + std::string(method) + " within " +
                               std::to_string(timeoutMs / 1000) + " s: it is busy, and keeps its event database");
    // Everything else means that the viewer is not there to answer.
    throw ChronikConnectionError(what + " (" + name.toStdString() + ")");
}

}  // namespace

ChronikDBusClient::ChronikDBusClient(QDBusConnection connection, int callTimeoutMs)
    : connection_(std::move(connection)), callTimeoutMs_(callTimeoutMs)
{
    if (!connection_.isConnected())
        throw ChronikConnectionError("no session bus: " + connection_.lastError().message().toStdString());
    // With 20 attempts and a pause of 20 ms after each claimed viewer, the pauses add up to at
    // most 400 ms, besides the time of the calls.
    for (int attempt = 0; attempt < kClaimAttempts && viewer_.isEmpty(); ++attempt) {
        // Sent to the well-known name with auto-start left on, so the bus starts a viewer when
        // nobody owns the name.
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Claim"));
        // Waits the full 60 s whatever `callTimeoutMs` says, because the answer may include
        // starting the viewer and opening its database. A time-out here is reported as a
        // connection error, not as a busy viewer.
        const QDBusMessage reply = connection_.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            viewer_ = reply.arguments().value(0).toString();
        } else if (reply.errorName() == QLatin1String(ChronikDBusService::kErrorClaimed)) {
            QThread::msleep(20);  // that viewer gives the name up at once
        } else if (reply.errorName() == QLatin1String(ChronikDBusService::kErrorUnusable)) {
            // Another attempt would not help, and a type of its own lets the caller tell this case
            // from a missing bus or viewer.
            throw ChronikUnusableError("cannot start the event log viewer: " + reply.errorMessage().toStdString());
        } else {
            throw ChronikConnectionError("cannot start the event log viewer: " + reply.errorMessage().toStdString());
        }
    }
    if (viewer_.isEmpty())
        throw ChronikConnectionError("cannot claim an event log viewer");
}

ChronikDBusClient::~ChronikDBusClient()
{
    // `viewer_` is set here: a constructor that found no viewer has thrown, and then no destructor
    // runs.
    QDBusMessage call = QDBusMessage::createMethodCall(viewer_, kPath, kInterface, QStringLiteral("Release"));
    call.setAutoStartService(false);
    // Sent without waiting for the reply, so a busy viewer cannot hold up the designer.
    connection_.send(call);
}

// `busy_` carries the outcome of one call to the next. With the defaults a first unanswered call
// waits 60 s and the following ones min(60000, 1000) = 1 s, until an answer, even an error of the
// method, restores the 60 s. A connection error leaves the flag as it was.
QVariant ChronikDBusClient::Call(const char* method, const QVariantList& args)
{
    // While the viewer stays busy each call waits a moment only, so that the designer is not
    // held a whole time-out per event until the viewer answers again.
    const int timeoutMs = busy_ ? std::min(callTimeoutMs_, kBusyCallTimeoutMs) : callTimeoutMs_;
    try {
        QVariant result = Invoke(connection_, viewer_, timeoutMs, method, args);
        busy_ = false;
        return result;
    } catch (const ChronikBusyError&) {
        // The time-out ends only the waiting. The message is not withdrawn, and the viewer may
        // still carry it out later.
        busy_ = true;
        throw;
    } catch (const ChronikMethodError&) {
        busy_ = false;  // it answered
        throw;
    }
}

// Nothing touches the bus until the returned function is called; each call of it claims a viewer,
// and the constructor's exceptions reach whoever called it.
ChronikAutomationClient::Factory ChronikDBusClient::Factory(int callTimeoutMs)
{
    return [callTimeoutMs]() -> std::unique_ptr<IChronikAutomation> {
        return std::make_unique<ChronikDBusClient>(QDBusConnection::sessionBus(), callTimeoutMs);
    };
}

void ChronikDBusClient::AddEvent(std::int32_t subtypeId, double time, std::int32_t milliseconds,
                                 const std::string& device, const std::string& details, std::int32_t kdfId)
{
    // QtDBus finds the slot by the types of the arguments, so their order and types must match
    // ChronikDBusService::AddEvent exactly.
    Call("AddEvent", {subtypeId, time, milliseconds, Q(device), Q(details), kdfId});
}

void ChronikDBusClient::SetVisible(bool show)
{
    // The slot takes an int; a bool is a different type on the bus and would not match it.
    Call("SetVisible", {show ? 1 : 0});
}

std::int32_t ChronikDBusClient::GetNumClasses()
{
    return Call("GetNumClasses").toInt();
}

std::string ChronikDBusClient::GetClassName(std::int32_t classIndex)
{
    return Call("GetClassName", {classIndex}).toString().toStdString();
}

std::int32_t ChronikDBusClient::GetNumSubtypesInClass(std::int32_t classIndex, std::int32_t model)
{
    return Call("GetNumSubtypesInClass", {classIndex, model}).toInt();
}

std::string ChronikDBusClient::GetSubtypeName(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model)
{
    return Call("GetSubtypeName", {classIndex, subtypeIndex, model}).toString().toStdString();
}

std::string ChronikDBusClient::GetSubtypeFormatString(std::int32_t subtypeId)
{
    return Call("GetSubtypeFormatString", {subtypeId}).toString().toStdString();
}

std::string ChronikDBusClient::GetString(std::int32_t stringCode)
{
    return Call("GetString", {stringCode}).toString().toStdString();
}

std::int32_t ChronikDBusClient::GetSubtypeID(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model)
{
    // An error reply throws inside Call, so a -1 returned here is the viewer's own answer.
    return Call("GetSubtypeID", {classIndex, subtypeIndex, model}).toInt();
}

void ChronikDBusClient::AddKDF(const std::string& name, std::int32_t kdfId)
{
    Call("AddKDF", {Q(name), kdfId});
}

// --- the designer's registration ------------------------------------------------------------

bool RegisterViewerForDesigner(const std::string& program, QDBusConnection connection, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!connection.isConnected())
        return fail("no session bus");
    std::error_code ec;
    // With the error code given, a path that cannot be examined counts as no program instead of
    // throwing.
    if (!std::filesystem::is_regular_file(program, ec))
        return fail("no event-log viewer at " + program);
    std::string registered;
    if (std::ifstream in(ChronikStartup::ServiceFilePath(), std::ios::binary); in)
        registered.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The whole text is compared, so a program that has moved causes a rewrite, while a matching
    // file is left untouched and needs no reload of the bus.
    const bool write = registered != ChronikStartup::ServiceFileText(program);
    if (write && !ChronikStartup::RegisterServer(program, error))
        return false;

    const QString bus = QStringLiteral("org.freedesktop.DBus");
    const QString path = QStringLiteral("/org/freedesktop/DBus");
    // QtDBus can send this map only once its type is registered, so this must come before the call
    // is made.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> environment;
    // Variables that are not set here are left out, not sent as empty, so the bus keeps any value
    // it already has for them.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME",
                             "XDG_DATA_HOME", "XDG_STATE_HOME"})
        if (qEnvironmentVariableIsSet(name))
            environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    QDBusMessage update = QDBusMessage::createMethodCall(bus, path, bus, QStringLiteral("UpdateActivationEnvironment"));
    // The bus expects a map of strings to strings; a QVariantMap would go out as a different type
    // and be rejected.
    update << QVariant::fromValue(environment);
    // A bus that refuses (a system policy) still starts the viewer, with its own environment.
    connection.call(update);
    // A services folder made just now is not watched yet: the bus is told to look again.
    if (write)
        connection.call(QDBusMessage::createMethodCall(bus, path, bus, QStringLiteral("ReloadConfig")));
    return true;
}

// --- the designer's presence ----------------------------------------------------------------

DesignerPresence::DesignerPresence(QDBusConnection connection) : connection_(std::move(connection))
{
    // Stays false when there is no bus or another process has the name, and the destructor then
    // leaves that name alone.
    held_ = connection_.isConnected() && connection_.registerService(QString::fromLatin1(ChronikStartup::kDesignerName));
}

DesignerPresence::~DesignerPresence()
{
    if (held_)
        connection_.unregisterService(QString::fromLatin1(ChronikStartup::kDesignerName));
}

ViewerPresence::ViewerPresence(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection))
{
    // The object is registered before the name, so that whoever finds the name taken can already
    // call Raise.
    if (!connection_.isConnected() ||
        !connection_.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportScriptableSlots))
        return;
    held_ = connection_.registerService(QString::fromLatin1(kName));
    // The viewer that does hold the name answers Raise, so this one withdraws its object.
    if (!held_)
        connection_.unregisterObject(QString::fromLatin1(kPath));
}

ViewerPresence::~ViewerPresence()
{
    if (!held_)
        return;
    // The reverse of the constructor's order: while the name can be found, the object behind it is
    // there.
    connection_.unregisterService(QString::fromLatin1(kName));
    connection_.unregisterObject(QString::fromLatin1(kPath));
}

bool ViewerPresence::RaiseRunningViewer(QDBusConnection connection)
{
    if (!connection.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kName), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kName), QStringLiteral("Raise"));
    // Without this the bus might try to start a viewer just to raise its window.
    call.setAutoStartService(false);
    // The time-out is the file's 60 s, since the running viewer may be busy. An error reply, also
    // the one for a name nobody owns, gives false, and the caller then goes on to open its own
    // window.
    return connection.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool IsDesignerRunning(const QDBusConnection& connection)
{
    if (!connection.isConnected())
        return false;
    // When the bus cannot answer, value() gives false, so the designer counts as not running.
    return connection.interface()->isServiceRegistered(QString::fromLatin1(ChronikStartup::kDesignerName)).value();
}

}  // namespace korvalin::ui

#pragma once

#include "chronik/ChronikAutomation.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>

class QDBusServiceWatcher;

namespace korvalin::ui {

/// @brief The automation object on the session bus: the ten methods of "Chronik.Document" at
/// "/Document", for one client.
///
/// The instance owns the name "Chronik.Document" until a client claims it; it then gives the
/// name up, so that the next client's call starts a viewer of its own, and serves only that
/// client, by the instance's unique name. It ends when the client lets go: by Release, or by
/// leaving the bus (also when it crashes).
class ChronikDBusService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Chronik.Document")
public:
    ChronikDBusService(IChronikAutomation& automation, QDBusConnection connection, QObject* parent = nullptr);
    ~ChronikDBusService() override;

    /// Registers the object and takes the service name; false with the bus's reason otherwise.
    bool Start(QString* error = nullptr);
    /// Makes this instance one that cannot serve (its database cannot be used): every call,
    /// the client's Claim first, is answered with kErrorUnusable and `reason`, and the instance
    /// then ends, so that the client hears the viewer's own reason rather than only the bus's
    /// word that the program it started exited.
    void Refuse(QString reason) { refusal_ = std::move(reason); }

    static constexpr const char* kErrorInvalidArgument = "Chronik.Error.InvalidArgument";
    static constexpr const char* kErrorDatabase = "Chronik.Error.Database";
    static constexpr const char* kErrorClaimed = "Chronik.Error.Claimed";
    static constexpr const char* kErrorNotClient = "Chronik.Error.NotClient";
    static constexpr const char* kErrorUnusable = "Chronik.Error.Unusable";

signals:
    /// The client let go: the instance ends.
    void ClientGone();

public slots:
    /// Takes this instance for the calling client; answers the instance's unique bus name.
    Q_SCRIPTABLE QString Claim();
    Q_SCRIPTABLE void Release();

    Q_SCRIPTABLE void AddEvent(int subtypeId, double time, int milliseconds, const QString& device,
                               const QString& details, int kdfId);
    Q_SCRIPTABLE void SetVisible(int show);
    Q_SCRIPTABLE int GetNumClasses();
    Q_SCRIPTABLE QString GetClassName(int classIndex);
    Q_SCRIPTABLE int GetNumSubtypesInClass(int classIndex, int model);
    Q_SCRIPTABLE QString GetSubtypeName(int classIndex, int subtypeIndex, int model);
    Q_SCRIPTABLE QString GetSubtypeFormatString(int subtypeId);
    Q_SCRIPTABLE QString GetString(int stringCode);
    Q_SCRIPTABLE int GetSubtypeID(int classIndex, int subtypeIndex, int model);
    Q_SCRIPTABLE void AddKDF(const QString& name, int kdfId);

private:
    /// True when the caller is this instance's client; otherwise answers with an error.
    bool FromClient();
    /// True (the call answered with the refusal, the instance ending) when the instance refuses.
    bool Refused();
    /// Runs a method for the client and gives its result (invalid for none or after an
    /// error, which is answered to the caller). A call that arrives in the middle of a command
    /// of the window waits until the command is done (`platform::WhenLoopsReturn`), its answer
    /// delayed until then.
    QVariant Serve(std::function<QVariant()> method);
    /// Runs the method; false with the error to answer when it raised one.
    static bool Answer(const std::function<QVariant()>& method, QVariant& result, QString& errorName,
                       QString& errorText);

    IChronikAutomation& automation_;
    QDBusConnection connection_;
    QString client_;
    QString refusal_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

/// @brief The designer's side on the session bus: claims a viewer of its own (the bus starts
/// one through the service file) and calls its methods. A call that fails because the viewer
/// or the bus went away throws ChronikConnectionError; one the viewer, still there, does not
/// answer in time throws ChronikBusyError; an error of the method itself throws
/// ChronikMethodError.
class ChronikDBusClient : public IChronikAutomation {
public:
    /// How long a call waits for the viewer's answer before the viewer counts as busy.
    static constexpr int kCallTimeoutMs = 60000;
    /// How long a call waits while the viewer counts as busy (it did not answer the last call).
    static constexpr int kBusyCallTimeoutMs = 1000;

    /// Claims a viewer; throws ChronikConnectionError when none can be had. A call the viewer
    /// does not answer within `callTimeoutMs` throws ChronikBusyError while the viewer is still
    /// on the bus.
    explicit ChronikDBusClient(QDBusConnection connection = QDBusConnection::sessionBus(),
                               int callTimeoutMs = kCallTimeoutMs);
    ~ChronikDBusClient() override;

    /// A factory for ChronikAutomationClient.
    static ChronikAutomationClient::Factory Factory(int callTimeoutMs = kCallTimeoutMs);
    /// The unique bus name of the claimed viewer.
    const QString& Viewer() const { return viewer_; }

    void AddEvent(std::int32_t subtypeId, double time, std::int32_t milliseconds, const std::string& device,
                  const std::string& details, std::int32_t kdfId) override;
    void SetVisible(bool show) override;
    std::int32_t GetNumClasses() override;
    std::string GetClassName(std::int32_t classIndex) override;
    std::int32_t GetNumSubtypesInClass(std::int32_t classIndex, std::int32_t model) override;
    std::string GetSubtypeName(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model) override;
    std::string GetSubtypeFormatString(std::int32_t subtypeId) override;
    std::string GetString(std::int32_t stringCode) override;
    std::int32_t GetSubtypeID(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model) override;
    void AddKDF(const std::string& name, std::int32_t kdfId) override;

private:
    /// Calls a method of the claimed viewer and returns its result.
    QVariant Call(const char* method, const QVariantList& args = {});

    QDBusConnection connection_;
    QString viewer_;
    int callTimeoutMs_;
    bool busy_ = false;
};

/// Makes the session bus able to start `program` (the viewer beside the designer) for the
/// designer's event log, as a new user's machine needs no step by hand: the service file is
/// written when it is missing or names another program, the bus re-reads its service files, and
/// the viewers it starts get the designer's display and user folders, so that the window shows
/// where the designer shows and reads the same settings. False (with `error`) when the program
/// is not there, there is no bus or the file cannot be written.
bool RegisterViewerForDesigner(const std::string& program, QDBusConnection connection, std::string* error = nullptr);

/// @brief The designer's presence on the session bus: while an object lives, the name
/// "Korvalin.KorvalinRunning" is held; the bus drops it when the process ends in any way.
class DesignerPresence {
public:
    explicit DesignerPresence(QDBusConnection connection = QDBusConnection::sessionBus());
    ~DesignerPresence();
    bool IsHeld() const { return held_; }

private:
    QDBusConnection connection_;
    bool held_ = false;
};

/// @brief The operator's viewer on the session bus: the first viewer with a window holds the
/// name "Chronik.Viewer"; a second one started beside it asks that one to come to the front
/// (`Raise` on "/Viewer") and ends, instead of finding its database in use.
class ViewerPresence : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Chronik.Viewer")
public:
    static constexpr const char* kName = "Chronik.Viewer";
    static constexpr const char* kPath = "/Viewer";

    explicit ViewerPresence(QDBusConnection connection = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~ViewerPresence() override;
    /// This viewer holds the name (false without a bus, or when another viewer holds it).
    bool IsHeld() const { return held_; }
    /// Asks the viewer holding the name to come to the front; false when none answers.
    static bool RaiseRunningViewer(QDBusConnection connection = QDBusConnection::sessionBus());

signals:
    void RaiseRequested();

public slots:
    Q_SCRIPTABLE void Raise() { emit RaiseRequested(); }

private:
    QDBusConnection connection_;
    bool held_ = false;
};

/// True while a designer holds its presence name on the bus.
bool IsDesignerRunning(const QDBusConnection& connection = QDBusConnection::sessionBus());

}  // namespace korvalin::ui

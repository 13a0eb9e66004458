#include "netinfo/connectiontype.h"

#include <QNetworkInformation>
#include <QtGlobal>

// The connection the system reports, as a ConnectionType.
extern "C" Q_DECL_EXPORT int TessalineConnectionType()
{
    // Loaded on the first call and kept for the run; without a backend the answer is unknown.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation *network = QNetworkInformation::instance();
    if (!loaded || network == nullptr)
        return int(ConnectionType::Unknown);
    switch (network->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return int(ConnectionType::None);
    case QNetworkInformation::Reachability::Unknown:
        return int(ConnectionType::Unknown);
    default:
        break;
    }
    if (network->supports(QNetworkInformation::Feature::TransportMedium) &&
        network->transportMedium() == QNetworkInformation::TransportMedium::Cellular)
        return int(ConnectionType::Modem);
    return int(ConnectionType::Lan);
}

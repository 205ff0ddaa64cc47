#ifndef WAYFIX_SENSOREVENTS_H
#define WAYFIX_SENSOREVENTS_H

#include <vector>

#include "LocationEngine/Wayfix_Extension.h"
#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_ScanInfo.h"

namespace tarvo {

class IConfigOptions;
class ILocalizationTargetState;

// Listener interfaces. Payload vectors are the caller's: a listener sees what
// earlier listeners left in them.
class IBLEScanEventsListener {
public:
    virtual ~IBLEScanEventsListener() = default;
    virtual void OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) = 0;
};

class IAccelerometerEventsListener {
public:
    virtual ~IAccelerometerEventsListener() = default;
    virtual void OnAccelerometerUpdated(std::vector<AccelerometerScanInfo>& samples) = 0;
};

class IOrientationEventsListener {
public:
    virtual ~IOrientationEventsListener() = default;
    virtual void OnOrientationUpdated(std::vector<OrientationScanInfo>& samples) = 0;
};

class IBarometerEventsListener {
public:
    virtual ~IBarometerEventsListener() = default;
    virtual void OnBarometerUpdated(std::vector<PressureScanInfo>& samples) = 0;
};

class IMagneticsEventsListener {
public:
    virtual ~IMagneticsEventsListener() = default;
    virtual void OnMagneticsUpdated(std::vector<MagneticScanInfo>& samples) = 0;
};

class IGPSEventsListener {
public:
    virtual ~IGPSEventsListener() = default;
    virtual void OnGPSUpdated(std::vector<GPSScanInfo>& samples) = 0;
};

class IWifiEventsListener {
public:
    virtual ~IWifiEventsListener() = default;
    virtual void OnWifiUpdated(std::vector<WifiScanInfo>& scans) = 0;
};

class IWalkingStateEventListener {
public:
    virtual ~IWalkingStateEventListener() = default;
    virtual void OnStartWalking() = 0;
    virtual void OnStopWalking() = 0;
    virtual void OnStepsDetected(float heading, double time) = 0;
};

class ILocalizationEventsListener {
public:
    virtual ~ILocalizationEventsListener() = default;
    virtual void OnLocalizationUpdated(const LocalizationEventArgs& event) = 0;
};

// Source interfaces through which components register.
class IAccelerometerEventsSource {
public:
    virtual ~IAccelerometerEventsSource() = default;
    virtual void AddAccelerometerEventsListener(IAccelerometerEventsListener* listener) = 0;
};

class IOrientationEventsSource {
public:
    virtual ~IOrientationEventsSource() = default;
    virtual void AddOrientationEventsListener(IOrientationEventsListener* listener) = 0;
};

class IBLEScanEventsSource {
public:
    virtual ~IBLEScanEventsSource() = default;
    virtual void AddBLEScanEventsListener(IBLEScanEventsListener* listener) = 0;
};

class IBarometerEventsSource {
public:
    virtual ~IBarometerEventsSource() = default;
    virtual void AddBarometerEventsListener(IBarometerEventsListener* listener) = 0;
};

class IMagneticsEventsSource {
public:
    virtual ~IMagneticsEventsSource() = default;
    virtual void AddMagneticsEventsListener(IMagneticsEventsListener* listener) = 0;
};

class ILocalizationEventsSource {
public:
    virtual ~ILocalizationEventsSource() = default;
    virtual void AddLocalizationEventsListener(ILocalizationEventsListener* listener) = 0;
};

// The engine as its extensions see it.
class ILocalizationFramework : public IRuntimeExtension,
                               public IAccelerometerEventsSource,
                               public IOrientationEventsSource,
                               public IBLEScanEventsSource,
                               public IBarometerEventsSource,
                               public IMagneticsEventsSource,
                               public ILocalizationEventsSource {
public:
    virtual ILocalizationTargetState* GetCurrentTargetState() = 0;
    virtual IConfigOptions* GetConfigOptions() = 0;
};

// Listener lists and delivery. Lists hold raw pointers: no reference is
// taken, duplicates are kept, nulls are skipped when delivering.
template <typename Base>
class SensorEventsSourceImpl : public Base {
public:
    SensorEventsSourceImpl() = default;
    virtual ~SensorEventsSourceImpl() = default;

    virtual void AddWifiScanEventsListener(IWifiEventsListener* listener) { m_wifiListeners.push_back(listener); }
    virtual void AddAccelerometerEventsListener(IAccelerometerEventsListener* listener)
    {
        m_accelerometerListeners.push_back(listener);
    }
    virtual void AddOrientationEventsListener(IOrientationEventsListener* listener)
    {
        m_orientationListeners.push_back(listener);
    }
    virtual void AddBLEScanEventsListener(IBLEScanEventsListener* listener) { m_bleScanListeners.push_back(listener); }
    virtual void AddBarometerEventsListener(IBarometerEventsListener* listener)
    {
        m_barometerListeners.push_back(listener);
    }
    virtual void AddMagneticsEventsListener(IMagneticsEventsListener* listener)
    {
        m_magneticsListeners.push_back(listener);
    }
    virtual void AddGPSEventsListener(IGPSEventsListener* listener) { m_gpsListeners.push_back(listener); }
    virtual void AddLocalizationEventsListener(ILocalizationEventsListener* listener)
    {
        m_localizationListeners.push_back(listener);
    }
    virtual void PopLocalizationEventsListener()
    {
        if (!m_localizationListeners.empty()) {
            m_localizationListeners.pop_back();
        }
    }

    void SendGPSUpdatedEvents(std::vector<GPSScanInfo>& samples)
    {
        Deliver(m_gpsListeners, &IGPSEventsListener::OnGPSUpdated, samples);
    }

    void SendWifiUpdatedEvents(std::vector<WifiScanInfo>& scans)
    {
        Deliver(m_wifiListeners, &IWifiEventsListener::OnWifiUpdated, scans);
    }

    void SendBLEScanUpdatedEvents(std::vector<BeaconScanInfo>& scans)
    {
        Deliver(m_bleScanListeners, &IBLEScanEventsListener::OnBLEScanUpdated, scans);
    }

    void SendAccelerometerUpdatedEvents(std::vector<AccelerometerScanInfo>& samples)
    {
        Deliver(m_accelerometerListeners, &IAccelerometerEventsListener::OnAccelerometerUpdated, samples);
    }

    void SendOrientationUpdatedEvents(std::vector<OrientationScanInfo>& samples)
    {
        Deliver(m_orientationListeners, &IOrientationEventsListener::OnOrientationUpdated, samples);
    }

    void SendBarometerUpdatedEvents(std::vector<PressureScanInfo>& samples)
    {
        Deliver(m_barometerListeners, &IBarometerEventsListener::OnBarometerUpdated, samples);
    }

    void SendMagneticsUpdatedEvents(std::vector<MagneticScanInfo>& samples)
    {
        Deliver(m_magneticsListeners, &IMagneticsEventsListener::OnMagneticsUpdated, samples);
    }

    void SendLocalizationUpdatedEvents(const LocalizationEventArgs& event)
    {
        Deliver(m_localizationListeners, &ILocalizationEventsListener::OnLocalizationUpdated, event);
    }

protected:
    // Nulls are skipped; every listener gets the same payload object.
    template <typename Listener, typename Payload>
    static void Deliver(const std::vector<Listener*>& listeners, void (Listener::*handler)(Payload&),
                        Payload& payload)
    {
        for (Listener* listener : listeners) {
            if (listener != nullptr) {
                (listener->*handler)(payload);
            }
        }
    }

    std::vector<IGPSEventsListener*> m_gpsListeners;
    std::vector<IWifiEventsListener*> m_wifiListeners;
    std::vector<IAccelerometerEventsListener*> m_accelerometerListeners;
    std::vector<IOrientationEventsListener*> m_orientationListeners;
    std::vector<IBLEScanEventsListener*> m_bleScanListeners;
    std::vector<IBarometerEventsListener*> m_barometerListeners;
    std::vector<IMagneticsEventsListener*> m_magneticsListeners;
    std::vector<ILocalizationEventsListener*> m_localizationListeners;
};

// The engine's instance is compiled once, in the library.
extern template class SensorEventsSourceImpl<SharedObjectImpl<ILocalizationFramework>>;

} // namespace tarvo

#endif

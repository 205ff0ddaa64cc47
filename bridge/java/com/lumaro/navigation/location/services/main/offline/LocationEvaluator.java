package com.lumaro.navigation.location.services.main.offline;

import com.lumaro.location.entity.JniWorldPoint;

// The host class whose native methods libsitepos implements; load the
// library first (System.loadLibrary("sitepos")). The replay stream goes to
// the object handed to initializeSimulatorJni: its class must declare
// public static void onSimulateDataUpdate(String), which is called on the
// library's replay thread.
public class LocationEvaluator {
    public native void setClsRef();
    public native int initializeJni(Object callback, String text);
    public native int finalizeJni();
    public native int startJni();
    public native int stopJni();
    public native int relocationJni();
    public native int shutdownJni();
    public native int launchJni(String name);

    public native int createConfigOptionsJni(String name, String text);
    public native int setConfigOptionsInteger32Jni(String set, String key, int value);
    public native int setConfigOptionsFloat64Jni(String set, String key, double value);
    public native int setConfigOptionsTextJni(String set, String key, String value);

    public native int putSensorDataJni(int type, int version, byte[] data);
    public native int putBeaconScanJni(int version, byte[] data, int macMode);
    public native int putPositionDataJni(double x, double y, double z, double accuracy, int unused, long time);
    public native int putPedDataJni(double heading, int steps, long time);
    public native int jniUpdateAcceleration(long time, float a1, float a2, float a3, float b1, float b2, float b3);

    public native int updateLocalizationResultJni();
    public native int getLocalizationResultFlatBufferJni(int unused, byte[] buffer);
    public native String getLocalizationResultStringJni(int unused);
    public native String getCheckPointResultJni();
    public native int resetCheckPointJni();
    public native String getLastGeofenceNameJni();
    public native int getLocationStateJni();
    public native JniStepData jniGetStepData();

    public native int startRouteMatchJni(String route);
    public native int matchLocationPointJni(double longitude, double latitude, double floor, double heading,
                                            double accuracy);
    public native int stopRouteMatchJni();

    public native int initializeRouteMatcherJni(Object unused);
    public native int startRouteMatchExJni(String route, int n);
    public native JniWorldPoint matchLocationPointExJni(double longitude, double latitude, double floor,
                                                        double heading, double accuracy, long time);
    public native int stopRouteMatchExJni();
    public native int finalizeRouteMatcherJni();

    public native int initializeSimulatorJni(Object callback);
    public native int loadSimulateDataJni(String path, int recordId);
    public native int startSimulatorJni(double speed);
    public native int stopSimulatorJni();
    public native int finalizeSimulatorJni();

    public native void setAssetManagerJni(Object assetManager);

    public native int setDeviceConfigJni(String first, String second);
    public native int setConfigFilePathJni(Object path);
    public native int jniUpdateOrientation(long time, float value);
    public native int jniPDRStart();
    public native int jniPDRStop();
    public native void putLocalizationRequestJni(Object request);
}

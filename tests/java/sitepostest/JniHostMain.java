package sitepostest;

import com.lumaro.location.entity.JniWorldPoint;
import com.lumaro.navigation.location.services.main.offline.JniStepData;
import com.lumaro.navigation.location.services.main.offline.LocationEvaluator;

import java.io.File;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;

// Drives libsitepos through its JNI bridge the way an app does, on the
// positioning test building written by jni_host_fixture into args[0].
// Exits with 1 on the first failed check.
public final class JniHostMain {
    private static final double ORIGIN_LON = 116.30;
    private static final double ORIGIN_LAT = 39.90;

    private static String fixture;

    private static void fail(String what) {
        System.out.println("FAILED: " + what);
        System.exit(1);
    }

    private static void check(String what, boolean ok) {
        if (!ok) {
            fail(what);
        }
    }

    private static void expect(String what, Object expected, Object actual) {
        if (expected == null ? actual != null : !expected.equals(actual)) {
            fail(what + ": expected <" + expected + "> but got <" + actual + ">");
        }
    }

    private static void near(String what, double expected, double actual, double tolerance) {
        if (!(Math.abs(expected - actual) <= tolerance)) {
            fail(what + ": expected " + expected + " +- " + tolerance + " but got " + actual);
        }
    }

    private static byte[] read(String name) throws Exception {
        return Files.readAllBytes(Paths.get(fixture, name));
    }

    // Metres of the test building to degrees (its fixture's own conversion).
    private static double lon(double east) {
        return ORIGIN_LON + east / (111320.0 * Math.cos(ORIGIN_LAT * Math.PI / 180.0));
    }

    private static double lat(double north) {
        return ORIGIN_LAT + north / 110540.0;
    }

    // The Result::LocalizationResult table read through its vtable.
    static final class ResultTable {
        private final ByteBuffer buffer;
        private final int table;
        private final int vtable;

        ResultTable(byte[] bytes) {
            buffer = ByteBuffer.wrap(bytes).order(ByteOrder.LITTLE_ENDIAN);
            table = buffer.getInt(0);
            vtable = table - buffer.getInt(table);
        }

        private int field(int index) {
            final int slot = 4 + 2 * index;
            final int at = slot < buffer.getShort(vtable) ? buffer.getShort(vtable + slot) : 0;
            check("result field " + index + " present", at != 0);
            return table + at;
        }

        double x() { return buffer.getDouble(field(1)); }
        double y() { return buffer.getDouble(field(2)); }
        float z() { return buffer.getFloat(field(3)); }
        int floor() { return buffer.getInt(field(5)); }
        float heading() { return buffer.getFloat(field(7)); }
        double realY() { return buffer.getDouble(field(14)); }
        double targetY() { return buffer.getDouble(field(16)); }
        int locationState() { return buffer.getInt(field(17)); }
        int triggerState() { return buffer.getInt(field(18)); }

        byte[] geofenceName() {
            final int at = field(22);
            final int string = at + buffer.getInt(at);
            final byte[] out = new byte[buffer.getInt(string)];
            for (int i = 0; i < out.length; ++i) {
                out[i] = buffer.get(string + 4 + i);
            }
            return out;
        }
    }

    private static ResultTable published(LocationEvaluator host) throws Exception {
        final byte[] table = read("result.bin");
        final byte[] empty = table.clone();
        expect("result table read", 0, host.getLocalizationResultFlatBufferJni(0, table));
        check("the result reaches the Java array", !Arrays.equals(empty, table));
        return new ResultTable(table);
    }

    // One batch of the hall's scans, then an update.
    private static void scan(LocationEvaluator host, int batch) throws Exception {
        final byte[] bytes = read("beacons" + batch + ".bin");
        final byte[] before = bytes.clone();
        expect("beacon batch " + batch, 0, host.putBeaconScanJni(1, bytes, 2));
        check("the beacon batch is left as it was", Arrays.equals(before, bytes));
        expect("update", 0, host.updateLocalizationResultJni());
    }

    private static void withoutEngine(LocationEvaluator host) {
        expect("state without engine", 3, host.getLocationStateJni());
        expect("update without engine", 1, host.updateLocalizationResultJni());
        expect("launch without engine", 1, host.launchJni("tri"));
        expect("start without engine", 1, host.startJni());
        expect("route start without engine", 1, host.startRouteMatchJni("{}"));
        expect("route stop without engine", 1, host.stopRouteMatchJni());
        expect("match without engine", 1, host.matchLocationPointJni(1, 2, 0, 0, 5));
        expect("position without engine", 1, host.putPositionDataJni(1, 2, 0, 5, 0, 1));
        expect("steps without engine", 1, host.putPedDataJni(90, 1, 1));
        expect("check point without engine", "{}", host.getCheckPointResultJni());
        expect("geofence without engine", "", host.getLastGeofenceNameJni());
        expect("position text", "return from jni for get position", host.getLocalizationResultStringJni(0));
        expect("finalize without engine", 1, host.finalizeJni());
    }

    // Nulls from Java give the C function's failure result.
    private static void nulls(LocationEvaluator host) {
        expect("null option set name", 1, host.createConfigOptionsJni(null, null));
        expect("null set", 1, host.setConfigOptionsTextJni(null, "k", "v"));
        expect("null key", 1, host.setConfigOptionsInteger32Jni("tri", null, 1));
        expect("null text value", 1, host.setConfigOptionsTextJni("tri", "k", null));
        expect("null float key", 1, host.setConfigOptionsFloat64Jni("tri", null, 1.0));
        expect("null launch name", 1, host.launchJni(null));
        expect("null route start", 1, host.startRouteMatchJni(null));
        expect("null beacon batch", 1, host.putBeaconScanJni(1, null, 2));
        expect("null sensor batch", 1, host.putSensorDataJni(1, 1, null));
        expect("null result table", 1, host.getLocalizationResultFlatBufferJni(0, null));
        expect("null device config", 0, host.setDeviceConfigJni(null, null));
    }

    private static void standAloneRouteMatcher(LocationEvaluator host, String route) {
        // Without a matcher the point is all zeros.
        JniWorldPoint point = host.matchLocationPointExJni(lon(30), lat(2), 0, 90, 7, 1);
        expect("zero x", 0.0, point.x);
        expect("zero y", 0.0, point.y);
        expect("zero layer", 0, point.layerId);
        expect("zero angle", 0.0, point.angle);
        expect("zero accuracy", 0.0, point.accuracy);
        expect("route start without matcher", 1, host.startRouteMatchExJni(route, 0));

        expect("matcher initialize", 0, host.initializeRouteMatcherJni(null));
        expect("second matcher initialize", 1, host.initializeRouteMatcherJni(null));
        expect("null route for the matcher", 1, host.startRouteMatchExJni(null, 0));
        expect("matcher route", 0, host.startRouteMatchExJni(route, 0));
        point = host.matchLocationPointExJni(lon(30), lat(2), 0, 90, 7, 1000);
        near("matched longitude", lon(30), point.x, 0.5 / 85000.0);
        near("matched onto the route", lat(0), point.y, 0.1 / 110000.0);
        expect("matched floor", 0, point.layerId);
        expect("matched heading", 90.0, point.angle);
        expect("matched accuracy", 5.0, point.accuracy);
        expect("matcher stop", 0, host.stopRouteMatchExJni());
        expect("matcher finalize", 0, host.finalizeRouteMatcherJni());
        expect("second matcher finalize", 1, host.finalizeRouteMatcherJni());
        expect("matcher stop after finalize", 1, host.stopRouteMatchExJni());
    }

    private static void engine(LocationEvaluator host, String route) throws Exception {
        // Option sets; an existing set is no failure.
        expect("option set", 0, host.createConfigOptionsJni("tri", null));
        expect("option set again", 0, host.createConfigOptionsJni("tri", "ignored"));
        expect("bdid", 0, host.setConfigOptionsTextJni("tri", "bdid", "2002"));
        expect("resDir", 0, host.setConfigOptionsTextJni("tri", "resDir", "assets://res/"));
        expect("osName", 0, host.setConfigOptionsTextJni("tri", "osName", "android"));
        expect("integer option", 0, host.setConfigOptionsInteger32Jni("tri", "answer", 42));
        expect("float option", 0, host.setConfigOptionsFloat64Jni("tri", "ratio", 0.5));
        expect("text option of no set", 1, host.setConfigOptionsTextJni("nobody", "bdid", "1"));
        expect("integer option of no set", 1, host.setConfigOptionsInteger32Jni("nobody", "a", 1));
        expect("float option of no set", 1, host.setConfigOptionsFloat64Jni("nobody", "a", 1.0));

        // The building is read from the packaged assets.
        host.setAssetManagerJni(new File(fixture));

        expect("initialize", 0, host.initializeJni(host, "ignored"));
        expect("second initialize", 1, host.initializeJni(host, null));
        JniStepData steps = host.jniGetStepData();
        expect("no steps yet", 0, steps.step_num_);
        expect("launch of no set", 1, host.launchJni("nobody"));
        expect("launch", 0, host.launchJni("tri"));
        expect("second launch", 1, host.launchJni("tri"));
        expect("start", 0, host.startJni());
        nulls(host);

        expect("motion batch", 0, host.putSensorDataJni(1, 1, read("motion.bin")));
        expect("orientation batch", 0, host.putSensorDataJni(3, 1, read("motion.bin")));
        expect("motion batch of version 2", 1, host.putSensorDataJni(1, 2, read("motion.bin")));
        expect("pedometer sample", 0, host.jniUpdateAcceleration(5, 1, 2, 3, 4, 5, 6));

        for (int batch = 0; batch < 5; ++batch) {
            scan(host, batch);
        }
        ResultTable fix = published(host);
        near("longitude", lon(24), fix.x(), 10.0 / 85000.0);
        near("latitude", lat(2.5), fix.y(), 10.0 / 110000.0);
        expect("floor", 0.0f, fix.z());
        expect("located", 1, fix.locationState());
        expect("in the hall", 4, fix.triggerState());
        final String hall = "{\"name\":\"Ha\uD83D\uDE00ll\",\"desc\":\"main hall\"}";
        final byte[] hallUtf8 = hall.getBytes(StandardCharsets.UTF_8);
        final byte[] name = fix.geofenceName();
        expect("geofence text length", 256, name.length);
        check("geofence text in the table", Arrays.equals(hallUtf8, Arrays.copyOf(name, hallUtf8.length)));
        expect("geofence name", hall, host.getLastGeofenceNameJni());
        expect("state", 1, host.getLocationStateJni());
        expect("check point", "{}", host.getCheckPointResultJni());
        expect("check point reset", 0, host.resetCheckPointJni());
        expect("position text", "return from jni for get position", host.getLocalizationResultStringJni(0));

        // Route matching in the engine snaps the fixes onto the corridor.
        expect("route start", 0, host.startRouteMatchJni(route));
        scan(host, 5);
        scan(host, 6);
        fix = published(host);
        near("matched latitude", lat(0), fix.targetY(), 0.1 / 110000.0);
        near("latitude as heard", lat(2.5), fix.realY(), 10.0 / 110000.0);
        expect("published on the route", fix.targetY(), fix.y());
        // The point handed to the route matching: longitude, latitude,
        // floor and heading each reach the published fix.
        expect("engine match", 0, host.matchLocationPointJni(lon(30), lat(2), 0, 37, 1));
        expect("update after the match", 0, host.updateLocalizationResultJni());
        fix = published(host);
        near("matched point's longitude", lon(30), fix.x(), 0.5 / 85000.0);
        near("matched point onto the route", lat(0), fix.y(), 0.1 / 110000.0);
        expect("matched point's floor", 0, fix.floor());
        expect("matched point's heading", 37.0f, fix.heading());
        expect("route stop", 0, host.stopRouteMatchJni());

        // A position from the host: x, y and z each reach the published fix.
        expect("position from the host", 0, host.putPositionDataJni(lon(26), lat(3), 2, 3, 0, 2000000));
        expect("update after the position", 0, host.updateLocalizationResultJni());
        fix = published(host);
        expect("host position x", lon(26), fix.x());
        expect("host position y", lat(3), fix.y());
        expect("host position z", 2.0f, fix.z());
        expect("steps from the host", 0, host.putPedDataJni(90, 2, 2000000));

        // The methods that do nothing.
        expect("device config", 0, host.setDeviceConfigJni("a", "b"));
        expect("config file path", 0, host.setConfigFilePathJni("x"));
        expect("orientation", 0, host.jniUpdateOrientation(1, 2));
        expect("PDR start", 0, host.jniPDRStart());
        expect("PDR stop", 0, host.jniPDRStop());
        host.putLocalizationRequestJni(null);

        expect("relocation", 0, host.relocationJni());
        expect("stop", 0, host.stopJni());
        expect("shutdown", 0, host.shutdownJni());
        expect("finalize", 0, host.finalizeJni());
        steps = host.jniGetStepData();
        expect("the pedometer outlives the engine", 0, steps.step_num_);
        withoutEngine(host);
    }

    // Waits up to 30 s for the call made from the callback to return.
    private static int resultOfTheCallFromTheCallback() throws Exception {
        final long end = System.currentTimeMillis() + 30000;
        while (ReplaySink.callResult() == -1 && System.currentTimeMillis() < end) {
            Thread.sleep(10);
        }
        return ReplaySink.callResult();
    }

    private static void replay(LocationEvaluator host) throws Exception {
        final String recording = new File(fixture, "recording.db").getPath();
        expect("replay load without simulator", 1, host.loadSimulateDataJni(recording, 1));
        expect("replay stop without simulator", 1, host.stopSimulatorJni());
        expect("replay finalize without simulator", 1, host.finalizeSimulatorJni());

        final ReplaySink sink = new ReplaySink();
        expect("simulator", 0, host.initializeSimulatorJni(sink));
        // Refused, so no further listener: every text still arrives once.
        expect("second simulator initialize", 1, host.initializeSimulatorJni(sink));
        expect("null recording path", 1, host.loadSimulateDataJni(null, 1));
        check("a route file is no recording", host.loadSimulateDataJni(new File(fixture, "route.json").getPath(), 1) != 0);
        expect("recording load", 0, host.loadSimulateDataJni(recording, 1));
        expect("speed 0", 1, host.startSimulatorJni(0.0));
        // The second text's callback throws: the replay goes on.
        ReplaySink.throwAt(1);
        expect("replay start", 0, host.startSimulatorJni(10.0));
        final List<String> texts = ReplaySink.texts(9, 30000);
        expect("replayed texts", 9, texts.size());
        // Three samples at 1000 ms whose order among them is open, then in time order.
        check("samples at 1000 ms", texts.subList(0, 3).stream().anyMatch(t -> t.startsWith("{\"type\":4,")));
        expect("first Wi-Fi text", "{\"type\":0,\"data\":[{\"type\":0,\"datetime\":1100,\"rawData\":\"\"}]}",
               texts.get(3));
        expect("second Wi-Fi text",
               "{\"type\":0,\"data\":[{\"type\":0,\"datetime\":1200,\"rawData\":\"ssid \\\"lab\\\\2\\\"\\t-51\\n\"}]}",
               texts.get(4));
        expect("GPS text",
               "{\"type\":7,\"data\":[{\"type\":7,\"datetime\":1300,\"locationType\":2,"
                   + "\"values\":\"121.500000,31.250000,2.000000\"}]}",
               texts.get(5));
        check("second GPS text", texts.get(6).startsWith("{\"type\":7,\"data\":[{\"type\":7,\"datetime\":1400,"));
        expect("BLE text", "{\"type\":1,\"data\":[{\"type\":1,\"datetime\":1500,\"rssi\":-70,\"mac\":\"AB8101020304\"}]}",
               texts.get(7));
        expect("last text", "{\"type\":3,\"data\":[{\"type\":3,\"datetime\":1600,\"values\":\"0.000000,0.000000,0.000000\"}]}",
               texts.get(8));
        expect("each text once", 9, ReplaySink.texts(10, 500).size());

        // One replay thread, attached once and kept for every batch.
        final List<Thread> threads = ReplaySink.threads();
        final Thread replayThread = threads.get(0);
        check("not the host's thread", replayThread != Thread.currentThread());
        for (Thread t : threads) {
            check("one replay thread", t == replayThread);
        }

        expect("replay stop", 0, host.stopSimulatorJni());
        expect("simulator finalize", 0, host.finalizeSimulatorJni());
        expect("second simulator finalize", 1, host.finalizeSimulatorJni());
        // The replay thread left the VM before it ended.
        replayThread.join(30000);
        check("the replay thread is detached", !replayThread.isAlive());

        // A callback that finalizes the simulator is refused, and the
        // replay goes on to its end.
        ReplaySink.forget();
        expect("simulator again", 0, host.initializeSimulatorJni(sink));
        expect("load for the finalize", 0, host.loadSimulateDataJni(recording, 1));
        ReplaySink.callAt(3, host::finalizeSimulatorJni);
        expect("start for the finalize", 0, host.startSimulatorJni(10.0));
        expect("finalize from the callback", 1, resultOfTheCallFromTheCallback());
        expect("replayed past the finalize", 9, ReplaySink.texts(9, 30000).size());

        // A callback that stops the replay mid-way: nothing arrives after
        // its stop returned, and the replay thread ends.
        ReplaySink.forget();
        expect("load for the stop", 0, host.loadSimulateDataJni(recording, 1));
        ReplaySink.callAt(3, host::stopSimulatorJni);
        expect("start for the stop", 0, host.startSimulatorJni(10.0));
        expect("stop from the callback", 0, resultOfTheCallFromTheCallback());
        final Thread stopped = ReplaySink.threads().get(0);
        stopped.join(30000);
        check("the stopped replay thread ended", !stopped.isAlive());
        expect("texts up to the stop", 4, ReplaySink.texts(5, 500).size());
        expect("texts after the stop", 0, ReplaySink.lateTexts());

        // Afterwards a new load and start replay the whole record. This
        // replay ends by itself and is neither stopped nor finalized: the
        // JVM must still exit after main returns.
        ReplaySink.forget();
        expect("load after the stop", 0, host.loadSimulateDataJni(recording, 1));
        expect("start after the stop", 0, host.startSimulatorJni(10.0));
        expect("replayed after the stop", 9, ReplaySink.texts(9, 30000).size());
    }

    // A walking-like vertical swing at 2 Hz, 60 samples a second, for eight
    // seconds, in one triple of jniUpdateAcceleration; the other triple
    // holds the phone still.
    private static void walk(LocationEvaluator host, long t0, boolean inSecondTriple) {
        final float still = 9.80665f;
        for (int i = 0; i < 480; ++i) {
            final long t = t0 + (long) (i * 16.666 + 0.5);
            final float swing = (float) (9.80665 + 3.0 * Math.sin(2.0 * Math.PI * 2.0 * (t - t0) / 1000.0));
            final int result = inSecondTriple ? host.jniUpdateAcceleration(t, 0.3f, 0.2f, still, 0.3f, 0.2f, swing)
                                              : host.jniUpdateAcceleration(t, 0.3f, 0.2f, swing, 0.3f, 0.2f, still);
            expect("pedometer sample", 0, result);
        }
    }

    // The pedometer counts steps from the second triple only.
    private static void pedometer(LocationEvaluator host) {
        // Settled on a still phone first: the jump from the engine test's
        // last sample may count a step of its own.
        for (long t = 90000; t < 92000; t += 17) {
            expect("still sample", 0, host.jniUpdateAcceleration(t, 0.3f, 0.2f, 9.80665f, 0.3f, 0.2f, 9.80665f));
        }
        final int before = host.jniGetStepData().step_num_;
        walk(host, 100000, false);
        expect("a walk in the first triple counts nothing", before, host.jniGetStepData().step_num_);
        walk(host, 200000, true);
        check("a walk in the second triple counts steps", host.jniGetStepData().step_num_ > before);
    }

    public static void main(String[] args) throws Exception {
        fixture = args[0];
        System.loadLibrary("sitepos");
        final LocationEvaluator host = new LocationEvaluator();
        final String route = new String(read("route.json"), StandardCharsets.UTF_8);

        host.setClsRef();
        expect("no pedometer before the first engine", -1, host.jniGetStepData().step_num_);
        withoutEngine(host);
        standAloneRouteMatcher(host, route);
        engine(host, route);
        pedometer(host);
        replay(host);
        System.out.println("JNI host: all checks passed");
    }
}

package sitepostest;

import com.lumaro.navigation.location.services.main.offline.LocationEvaluator;

import java.util.ArrayList;
import java.util.List;

// The object handed to initializeSimulatorJni: the library calls the static
// onSimulateDataUpdate of its class with every replayed batch, on the
// replay thread. It keeps the texts, and on request throws for one of them
// or stops the replay from inside the callback.
public final class ReplaySink {
    private static final List<String> replayed = new ArrayList<>();
    private static final List<Thread> threads = new ArrayList<>();
    private static int throwAtText = -1;
    private static int stopAtText = -1;
    private static LocationEvaluator stopper;
    private static int stopResult = -1;
    private static int lateTexts;

    // The callback throws for the text with this index (-1: never).
    public static synchronized void throwAt(int index) {
        throwAtText = index;
    }

    // The callback calls host.stopSimulatorJni() for the text with this
    // index (-1: never); a text arriving after that call returned counts
    // as late.
    public static synchronized void stopAt(int index, LocationEvaluator host) {
        stopAtText = index;
        stopper = host;
        stopResult = -1;
        lateTexts = 0;
    }

    public static synchronized int stopResult() {
        return stopResult;
    }

    public static synchronized int lateTexts() {
        return lateTexts;
    }

    public static synchronized void forget() {
        replayed.clear();
        threads.clear();
        throwAtText = -1;
        stopAtText = -1;
        stopResult = -1;
        lateTexts = 0;
    }

    public static void onSimulateDataUpdate(String text) {
        int index;
        LocationEvaluator stopHere = null;
        synchronized (ReplaySink.class) {
            if (stopResult != -1) {
                ++lateTexts;
            }
            index = replayed.size();
            replayed.add(text);
            threads.add(Thread.currentThread());
            if (index == stopAtText) {
                stopHere = stopper;
            }
            ReplaySink.class.notifyAll();
        }
        if (stopHere != null) {
            final int result = stopHere.stopSimulatorJni();
            synchronized (ReplaySink.class) {
                stopResult = result;
            }
        }
        if (index == throwAtText) {
            throw new IllegalStateException("the host refuses replayed text " + index);
        }
    }

    // The texts received so far, after waiting up to waitMillis for count of them.
    public static synchronized List<String> texts(int count, long waitMillis) throws InterruptedException {
        final long end = System.currentTimeMillis() + waitMillis;
        while (replayed.size() < count) {
            final long left = end - System.currentTimeMillis();
            if (left <= 0) {
                break;
            }
            ReplaySink.class.wait(left);
        }
        return new ArrayList<>(replayed);
    }

    // The thread of every text received, in order.
    public static synchronized List<Thread> threads() {
        return new ArrayList<>(threads);
    }
}

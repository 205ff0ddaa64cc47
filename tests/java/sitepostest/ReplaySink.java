package sitepostest;

import java.util.ArrayList;
import java.util.List;
import java.util.function.IntSupplier;

// The object handed to initializeSimulatorJni: the library calls the static
// onSimulateDataUpdate of its class with every replayed batch, on the
// replay thread. It keeps the texts, and on request throws for one of them
// or makes a call of the host (a stop, a finalize) from inside the callback.
public final class ReplaySink {
    private static final List<String> replayed = new ArrayList<>();
    private static final List<Thread> threads = new ArrayList<>();
    private static int throwAtText = -1;
    private static int callAtText = -1;
    private static IntSupplier call;
    private static int callResult = -1;
    private static int lateTexts;

    // The callback throws for the text with this index (-1: never).
    public static synchronized void throwAt(int index) {
        throwAtText = index;
    }

    // The callback makes the call for the text with this index; a text
    // arriving after the call returned counts as late.
    public static synchronized void callAt(int index, IntSupplier hostCall) {
        callAtText = index;
        call = hostCall;
        callResult = -1;
        lateTexts = 0;
    }

    // -1 until the call made from the callback has returned.
    public static synchronized int callResult() {
        return callResult;
    }

    public static synchronized int lateTexts() {
        return lateTexts;
    }

    public static synchronized void forget() {
        replayed.clear();
        threads.clear();
        throwAtText = -1;
        callAtText = -1;
        callResult = -1;
        lateTexts = 0;
    }

    public static void onSimulateDataUpdate(String text) {
        int index;
        IntSupplier callHere = null;
        synchronized (ReplaySink.class) {
            if (callResult != -1) {
                ++lateTexts;
            }
            index = replayed.size();
            replayed.add(text);
            threads.add(Thread.currentThread());
            if (index == callAtText) {
                callHere = call;
            }
            ReplaySink.class.notifyAll();
        }
        if (callHere != null) {
            final int result = callHere.getAsInt();
            synchronized (ReplaySink.class) {
                callResult = result;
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

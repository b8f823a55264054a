package kwtest;

// Static methods of each argument and result type, recording what reached them.
public final class JniProbe {
    private static final StringBuilder calls = new StringBuilder();
    private static int count = 0;

    private static synchronized void record(String s) {
        if (calls.length() > 0) calls.append(';');
        calls.append(s);
        count++;
    }

    public static synchronized String takeCalls() {
        String s = calls.toString();
        calls.setLength(0);
        return s;
    }

    public static synchronized int callCount() { return count; }

    public static void ping() { record("ping"); }
    public static boolean yes() { record("yes"); return true; }
    public static boolean no() { record("no"); return false; }
    public static int twice(int v) { record("twice:" + v); return v * 2; }
    public static float half() { record("half"); return 0.5f; }
    public static String greet(String name, int n) { record("greet:" + name + ":" + n); return "hi " + name; }
    public static String nothing() { record("nothing"); return null; }
    public static void flags(boolean a, String s, int i) { record("flags:" + a + ":" + s + ":" + i); }
    public static void boom() { throw new IllegalStateException("boom"); }
    public static void counted() { count++; }
    public static int liveThreads() { return Thread.getAllStackTraces().size(); }
    // The UTF-16 units of s in hex, comma separated.
    public static String units(String s) {
        StringBuilder b = new StringBuilder();
        for (int k = 0; k < s.length(); k++) {
            if (k > 0) b.append(',');
            b.append(Integer.toHexString(s.charAt(k)));
        }
        return b.toString();
    }
    // A string of the UTF-16 units given in hex, comma separated; lone surrogates allowed.
    public static String fromUnits(String hex) {
        StringBuilder b = new StringBuilder();
        for (String u : hex.split(",")) b.append((char) Integer.parseInt(u, 16));
        return b.toString();
    }
    public static String thread() { return Thread.currentThread().getName().isEmpty() ? "?" : "ok"; }
}

package kwhost;

import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

// What the host stand-ins were asked, and what they answer. A call is recorded as
// "class/path.method(arg,arg)"; answers default to true, 7, 1.5 and "answer:<method>",
// and a test can set one per "class/path.method" (the text "null" answers a Java null).
public final class HostLog {
    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, String> answers = new HashMap<>();

    private HostLog() {}

    private static synchronized String record(String cls, String method, Object[] args) {
        StringBuilder b = new StringBuilder(cls).append('.').append(method).append('(');
        for (int k = 0; k < args.length; k++) {
            if (k > 0) b.append(',');
            b.append(args[k]);
        }
        calls.add(b.append(')').toString());
        return answers.get(cls + "." + method);
    }

    public static void v(String cls, String method, Object... args) { record(cls, method, args); }

    public static boolean z(String cls, String method, Object... args) {
        String a = record(cls, method, args);
        return a == null || Boolean.parseBoolean(a);
    }

    public static int i(String cls, String method, Object... args) {
        String a = record(cls, method, args);
        return a == null ? 7 : Integer.parseInt(a);
    }

    public static float f(String cls, String method, Object... args) {
        String a = record(cls, method, args);
        return a == null ? 1.5f : Float.parseFloat(a);
    }

    public static String s(String cls, String method, Object... args) {
        String a = record(cls, method, args);
        if (a == null) return "answer:" + method;
        return a.equals("null") ? null : a;
    }

    // The calls since the last take, one a line.
    public static synchronized String take() {
        String s = String.join("\n", calls);
        calls.clear();
        return s;
    }

    public static synchronized void answer(String key, String value) { answers.put(key, value); }

    public static synchronized void clearAnswers() { answers.clear(); }

    // Calls a native method of a stand-in class on a new Java thread and waits for that thread:
    // "" when the call returned, otherwise what went wrong.
    public static String fireOnNewThread(String classPath, String method, String arg) {
        final String[] outcome = {""};
        Thread t = new Thread(() -> {
            try {
                Class<?> c = Class.forName(classPath.replace('/', '.'));
                for (Method m : c.getDeclaredMethods()) {
                    if (!m.getName().equals(method)) continue;
                    if (m.getParameterCount() == 1) m.invoke(null, arg);
                    else m.invoke(null);
                    return;
                }
                outcome[0] = "no method " + method + " in " + classPath;
            } catch (Throwable e) {
                outcome[0] = e.toString();
            }
        }, "host-event");
        t.start();
        try {
            t.join();
        } catch (InterruptedException e) {
            return e.toString();
        }
        return outcome[0];
    }
}

package kwhost;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

// Loads the game library as the host does and calls every native method of the stand-in
// classes once, so each one must resolve by its exported name. Prints "bound N" and exits 0,
// or names what failed and exits 1.
public final class LoadLibraryCheck {
    private static final String[] CLASSES = {
        "com.parvistudio.wrapper.CreativeWrapper",
        "com.parvistudio.library.AdMobInterstitialAdsWrapper",
        "com.parvistudio.library.VmaxInterstitialWrapper",
        "com.parvistudio.library.ChartboostWrapper",
        "com.parvistudio.library.InmobiInterstitialAdsWrapper",
        "com.parvistudio.library.KidozInterstitialAdsWrapper",
        "com.parvistudio.library.AmazonInterstitialAdsWrapper",
        "com.parvistudio.library.AdMobBannerWrapper",
        "com.parvistudio.library.InmobiBannerAdsWrapper",
        "com.parvistudio.library.KidozBannerWrapper",
    };

    public static void main(String[] argv) throws Exception {
        System.load(argv[0]);
        int bound = 0;
        for (String name : CLASSES) {
            for (Method m : Class.forName(name).getDeclaredMethods()) {
                if (!Modifier.isNative(m.getModifiers())) continue;
                try {
                    if (m.getParameterCount() == 1) m.invoke(null, "/sdcard/x.png");
                    else m.invoke(null);
                    bound++;
                } catch (Throwable e) {
                    Throwable cause = e.getCause() != null ? e.getCause() : e;
                    System.out.println("FAILED " + name + "." + m.getName() + ": " + cause);
                    System.exit(1);
                }
            }
        }
        System.out.println("bound " + bound);
    }
}

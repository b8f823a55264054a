// The ad facade. The game shows no ad-network advertising: the show operations are kept for
// the scenes that call them at their usual moments, and do nothing. What the facade does is
// keep the host's banner hidden, also when the host loads one late (see ParviAdsListener).
#pragma once

class ParviAds {
public:
    // Whether a banner may stay on screen; cleared by hideBanner() and never set again.
    static bool _allowBanner;
    // The ad service the facade talks to; 3 is AdMob.
    static int _AdServiceID;

    static void hideBanner();

    static void showBanner();
    static void setBannerToTop();
    static void setBannerToBottom();
    static void setBannerBackdropVisible(bool visible);
    static void showInterstitial(bool force);
    static void showCrossInterstitial();
    static void showTriggeredAds();
    static void showInterstitialVideo();
    static bool isTriggeredAdsReady();
    static bool isInterstitialVideoAvailable();

    static bool isBannerReady();
    // AdMob first; the Kidoz wrapper only when AdMob did not answer true.
    static bool isInterstitialReady();
};

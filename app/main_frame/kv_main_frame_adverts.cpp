/*
 * KvMainFrame hands advert setup, banner hover tracking and every banner, bubble and pop advert
 * click to adverts_. It passes lifetimeGate_ at setup so the advert callbacks can check that the
 * window still exists.
 */
#include "adverts/ui/main_frame_adverts.h"
#include "app/main_frame/kv_main_frame.h"

void KvMainFrame::InitAdvertHandlers() {
    adverts_->InitAdvertHandlers(lifetimeGate_);
}

void KvMainFrame::TrackBannerHover(LPARAM lParam) {
    adverts_->TrackBannerHover(lParam);
}

void KvMainFrame::OnBannerAdvertClick(Weft::NotifyMessage&) {
    adverts_->OnBannerClick();
}

void KvMainFrame::OnBannerPrevClick(Weft::NotifyMessage&) {
    adverts_->OnBannerPrevClick();
}

void KvMainFrame::OnBannerNextClick(Weft::NotifyMessage&) {
    adverts_->OnBannerNextClick();
}

void KvMainFrame::OnBubbleAdvertImageClick(Weft::NotifyMessage&) {
    adverts_->OnBubbleImageClick();
}

void KvMainFrame::OnBubbleAdvertCloseClick(Weft::NotifyMessage&) {
    adverts_->OnBubbleCloseClick();
}

void KvMainFrame::OnPopAdvertImageClick(Weft::NotifyMessage&) {
    adverts_->OnPopImageClick();
}

void KvMainFrame::OnPopAdvertCloseClick(Weft::NotifyMessage&) {
    adverts_->OnPopCloseClick();
}

/*
 * Tests ExtensionContext. A request ends once, by completion or by cancellation, and any later end
 * is refused with false. Completion handlers and URL-open answers come on the main queue after the
 * call returns, so the tests turn the main run loop to see them. The observer hears each accepted
 * event once.
 */
#include "platform/ext/host/extension_context.h"

#include <gtest/gtest.h>

#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_main_loop.h"

namespace platform {
namespace {

// Runs the main run loop once with a zero timeout, so main-queue blocks already queued get to run
// and a stray extra notification would show up in the counters.
void drainMainQueue() { RunLoop::main()->runInMode(kRunLoopDefaultMode, 0); }

TEST(ExtensionContext, OnlyTheFirstEndOfARequestCounts) {
  auto context = std::make_shared<ExtensionContext>();
  int completions = 0, handlerRuns = 0, cancellations = 0;
  ExtensionContextObserver observer;
  observer.requestCompleted = [&](const std::vector<ExtensionItem>&) { ++completions; };
  observer.requestCancelled = [&](const Error&) { ++cancellations; };
  context->setObserver(observer);

  std::vector<ExtensionItem> returned(2);
  // The first completion is accepted; its handler must report expired as false.
  EXPECT_TRUE(context->completeRequestReturningItems(returned, [&](bool expired) {
    EXPECT_FALSE(expired);
    ++handlerRuns;
  }));
  EXPECT_EQ(handlerRuns, 0) << "the handler runs later, not within the call";
  // Both later ends return false, and neither changes the state, the items or the observer counts
  // checked after the loop.
  EXPECT_FALSE(context->completeRequestReturningItems({}, [&](bool) { ++handlerRuns; }));
  EXPECT_FALSE(context->cancelRequestWithError(Error("Late", 1)));
  // The ASSERT stops the test if the handler never ran.
  ASSERT_TRUE(runMainLoopUntil([&] { return handlerRuns > 0; }));
  drainMainQueue();

  EXPECT_EQ(handlerRuns, 1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(cancellations, 0);
  EXPECT_EQ(context->requestState(), RequestState::Completed);
  EXPECT_EQ(context->returnedItems().size(), 2u);
  // A completed request carries no cancellation error, so cancellationError() tests false.
  EXPECT_FALSE(context->cancellationError());
}

TEST(ExtensionContext, CancellationKeepsItsErrorAndEndsTheRequest) {
  auto context = std::make_shared<ExtensionContext>();
  // Cancelling first makes the later completion fail. The request keeps the error's domain and
  // code, and returnedItems stays empty.
  EXPECT_TRUE(context->cancelRequestWithError(Error::withDescription("ShareDomain", 3, "No account")));
  EXPECT_FALSE(context->completeRequestReturningItems({}));
  EXPECT_EQ(context->requestState(), RequestState::Cancelled);
  ASSERT_TRUE(context->cancellationError());
  EXPECT_TRUE(context->cancellationError()->is("ShareDomain", 3));
  EXPECT_TRUE(context->returnedItems().empty());
}

TEST(ExtensionContext, OpenedUrlsAreRecordedInOrderAndAnswered) {
  auto context = std::make_shared<ExtensionContext>();
  std::vector<std::string> seen;
  ExtensionContextObserver observer;
  observer.urlOpened = [&](const Url& url) { seen.push_back(url.absoluteString()); };
  context->setObserver(observer);

  std::optional<bool> answer;
  // The first call passes a completion and the second passes none, yet the observer sees both, in
  // call order.
  context->openURL(*Url::parse("comzantorvell://createnote"), [&](bool success) { answer = success; });
  context->openURL(*Url::parse("comzantorvell://"));
  EXPECT_FALSE(answer) << "answered later, on the main queue";
  ASSERT_TRUE(runMainLoopUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
  EXPECT_EQ(seen, (std::vector<std::string>{"comzantorvell://createnote", "comzantorvell://"}));
  ASSERT_EQ(context->openedURLs().size(), 2u);
  // Opening a URL does not change the request's state.
  EXPECT_EQ(context->requestState(), RequestState::Open) << "opening a URL does not end the request";
}

TEST(ExtensionContext, InputItemsStayAsDelivered) {
  ExtensionItem item;
  item.attributedTitle = ui::AttributedString("Title");
  item.attachments.push_back(ItemProvider::withText("body"));
  // A context on the stack, not held by a shared_ptr, still serves inputItems. The second item is
  // default-made, so its title stays absent.
  ExtensionContext context({item, ExtensionItem{}});
  ASSERT_EQ(context.inputItems().size(), 2u);
  EXPECT_EQ(context.inputItems()[0].attributedTitle->string(), "Title");
  EXPECT_FALSE(context.inputItems()[1].attributedTitle) << "absent stays absent";
  EXPECT_EQ(context.inputItems()[0].attachments.size(), 1u);
}

}  // namespace
}  // namespace platform

// The transport of skin serve: HTTP/1.1 on 127.0.0.1, the messages read and
// written by Boost.Beast, the sockets carried by Boost.Asio's event loop.
// The only translation unit that includes either library: their headers are
// heavy to compile.
//
// A few threads each run an event loop of their own with the connections
// handed to it; no lock is taken on the way of a request. What a client can
// hold is bounded: the time to send a request (idle, head, body), to take an
// answer, a kept-alive connection's life and requests, the connections open
// at once and, apart from them, the event streams (a new one closes the
// oldest). Every refusal (400, 408, 413, 431, 503 ...) is sent before the
// connection is closed, and what the client still sends is read and dropped
// for a moment first, so that no reset overtakes the answer.

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/write.hpp>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "skin/io.h"
#include "skin/serve.h"
#include "skin/text.h"

namespace skin::serve {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using Clock = std::chrono::steady_clock;

// How often each loop looks at its connections' deadlines and streams.
constexpr std::chrono::milliseconds kSweep{100};
// After a final answer: how long, and how much, of what the client still
// sends is read and dropped before the close.
constexpr std::chrono::milliseconds kLinger{1000};
constexpr std::size_t kLingerBytes = 256 * 1024;
// Answers of 503 being sent at once; past this a connection is just closed.
constexpr int kMaxRefusing = 1024;
constexpr std::size_t kMaxTarget = 8192;
constexpr std::size_t kMaxHeaders = 100;

// A request body: read and dropped (no route takes one).
struct DiscardBody {
  struct value_type {};
  struct reader {
    template <bool isRequest, class Fields>
    reader(http::header<isRequest, Fields>&, value_type&) {}
    void init(const boost::optional<std::uint64_t>&, error_code& ec) { ec = {}; }
    template <class Buffers>
    std::size_t put(const Buffers& buffers, error_code& ec) {
      ec = {};
      return asio::buffer_size(buffers);
    }
    void finish(error_code& ec) { ec = {}; }
  };
};

using Parser = http::request_parser<DiscardBody>;
using Body = http::span_body<const char>;
using Message = http::response<Body>;

// A request target for the log, as every text from outside is shown.
std::string printable(std::string_view s) {
  return escapeText(s);
}

// Whether a refused start line names an HTTP version this server does not
// speak ("HTTP/2.0"), as against not being HTTP at all.
bool otherHttpVersion(std::string_view in) {
  auto eol = in.find("\r\n");
  if (eol == std::string_view::npos) return false;
  auto line = in.substr(0, eol);
  auto sp = line.rfind(' ');
  if (sp == std::string_view::npos) return false;
  auto v = line.substr(sp + 1);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return v.size() == 8 && v.starts_with("HTTP/") && digit(v[5]) && v[6] == '.' && digit(v[7]);
}

class Session;

// One event loop and the connections it carries.
// The set is declared first so that it outlives the context, whose
// destruction may end the last connections.
struct Loop {
  std::unordered_set<Session*> sessions;  // touched on this loop's thread only
  asio::io_context context{1};
  asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
  asio::steady_timer sweep{context};
};

// The server's state, shared by its loops.
struct Core {
  Core(std::shared_ptr<const Module> m, Options o) : handler(std::move(m), std::move(o)) {
    int n = limits().threads;
    if (n <= 0) n = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    for (int i = 0; i < n; ++i) loops.push_back(std::make_unique<Loop>());
  }
  ~Core();

  const Limits& limits() const { return handler.options().limits; }

  Handler handler;
  std::vector<std::unique_ptr<Loop>> loops;
  std::optional<tcp::acceptor> acceptor;  // on loops[0]
  std::optional<asio::steady_timer> acceptPause;
  std::size_t nextLoop = 0;
  int maxConnections = 0;
  std::atomic<int> open{0}, refusing{0};
  std::atomic<bool> stopped{false}, log{false};
  std::mutex running;  // held by run()

  // The event streams open, oldest first, with their loops.
  std::mutex streamMutex;
  std::deque<std::pair<std::weak_ptr<Session>, Loop*>> streams;

  void accept();
  void admit(Loop& loop, tcp::socket socket);
  void addStream(const std::shared_ptr<Session>& s, Loop& loop);
  void sweep(Loop& loop);
  void stopLoop(Loop& loop);
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Core& impl, Loop& loop, tcp::socket socket, bool counted)
      : impl_(impl), loop_(loop), socket_(std::move(socket)), counted_(counted) {
    loop_.sessions.insert(this);
    error_code ec;
    socket_.set_option(tcp::no_delay(true), ec);
  }
  ~Session() {
    loop_.sessions.erase(this);
    (counted_ ? impl_.open : impl_.refusing)--;
  }

  void start() { readRequest(); }

  // One connection too many: told so, then closed.
  void refuseBusy() {
    auto r = plainAnswer(503, "too many connections\n", impl_.handler.options().preview);
    r.headers.emplace_back("Retry-After", "1");
    refusing_ = true;
    send(std::move(r), false, false, false);
  }

  // Ends the connection now (stop, or a stream closed for a newer one).
  void end() {
    phase_ = Phase::kClosed;
    deadline_ = Clock::time_point::max();
    error_code ec;
    socket_.close(ec);
  }

  // Called by the loop's sweep.
  void tick(Clock::time_point now) {
    if (now >= deadline_) timedOut();
    if (phase_ == Phase::kStreaming && !writing_) pump();
  }

 private:
  enum class Phase { kIdle, kHead, kBody, kWriting, kStreaming, kLingering, kClosed };

  const Limits& limits() const { return impl_.limits(); }
  void expireIn(std::chrono::milliseconds d) { deadline_ = Clock::now() + d; }

  void readRequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits().maxHead));
    parser_->body_limit(limits().maxBody);
    phase_ = Phase::kIdle;
    expireIn(limits().idle);
    parse();
  }

  void read() {
    socket_.async_read_some(
        buffer_.prepare(8192),
        [self = shared_from_this()](error_code ec, std::size_t n) { self->onRead(ec, n); });
  }

  void onRead(error_code ec, std::size_t n) {
    if (phase_ != Phase::kIdle && phase_ != Phase::kHead && phase_ != Phase::kBody) return;
    if (ec) return end();
    buffer_.commit(n);
    parse();
  }

  // Feeds what has come to the parser; reads more, answers, or refuses.
  void parse() {
    if (phase_ == Phase::kIdle) {
      // Empty lines before a request are dropped, as HTTP allows; they do
      // not start the request's clock.
      auto in = buffer_.data();
      auto* p = static_cast<const char*>(in.data());
      std::size_t blank = 0;
      while (blank < in.size() && (p[blank] == '\r' || p[blank] == '\n')) ++blank;
      buffer_.consume(blank);
      if (buffer_.size() == 0) return read();
      phase_ = Phase::kHead;
      expireIn(limits().head);
    }
    while (buffer_.size() > 0 && !parser_->is_done()) {
      auto in = buffer_.data();
      std::string_view text(static_cast<const char*>(in.data()), in.size());
      error_code ec;
      bool headDone = parser_->is_header_done();
      std::size_t used = parser_->put(in, ec);
      if (ec == http::error::need_more) {
        buffer_.consume(used);
        break;
      }
      if (ec) return refuse(statusFor(ec, text));
      if (!headDone && parser_->is_header_done()) {
        // Folded header lines are refused, not joined: the parser would
        // join them, another reader of the same bytes might not.
        auto head = text.substr(0, used);
        if (head.find("\n ") != std::string_view::npos ||
            head.find("\n\t") != std::string_view::npos)
          return refuse(400);
        if (int status = checkHead()) return refuse(status);
        phase_ = Phase::kBody;
        expireIn(limits().body);
      }
      buffer_.consume(used);
    }
    if (parser_->is_done()) return respond();
    read();
  }

  int statusFor(error_code ec, std::string_view in) const {
    if (ec == http::error::header_limit) return 431;
    if (ec == http::error::body_limit) return 413;
    if (ec == http::error::bad_version && otherHttpVersion(in)) return 505;
    return 400;
  }

  // What the parser lets through and this server still refuses.
  int checkHead() const {
    const auto& req = parser_->get();
    if (req.version() != 10 && req.version() != 11) return 505;
    if (req.target().size() > kMaxTarget) return 414;
    if (std::distance(req.begin(), req.end()) > static_cast<std::ptrdiff_t>(kMaxHeaders))
      return 431;
    if (parser_->chunked()) return 501;  // no request here has a body to stream
    return 0;
  }

  void refuse(int status) {
    bool preview = impl_.handler.options().preview;
    refusing_ = true;
    send(plainAnswer(status, std::string(reasonPhrase(status)) + "\n", preview), false, false,
         false);
  }

  void respond() {
    const auto& req = parser_->get();
    Request request;
    request.method = std::string(req.method_string());
    request.target = std::string(req.target());
    request.headers.reserve(8);
    for (const auto& f : req) request.headers.emplace_back(f.name_string(), f.value());

    bool http10 = req.version() == 10;
    bool keepAlive = req.keep_alive() && ++served_ < limits().maxRequestsPerConnection &&
                     Clock::now() - born_ < limits().life && !impl_.stopped;
    Response r;
    try {
      r = impl_.handler.handle(request);
    } catch (const std::exception&) {
      r = plainAnswer(500, "internal error\n", impl_.handler.options().preview);
    }
    if (impl_.log.load(std::memory_order_relaxed))
      std::fprintf(stderr, "%s %s %d\n", printable(request.method).c_str(),
                   printable(request.target).c_str(), r.status);
    if (r.stream) keepAlive = false;  // a stream ends with its connection
    send(std::move(r), keepAlive, http10, request.method == "HEAD");
  }

  void send(Response r, bool keepAlive, bool http10, bool headOnly) {
    phase_ = Phase::kWriting;
    expireIn(limits().send);
    response_ = std::move(r);
    keepAlive_ = keepAlive;
    message_.emplace();
    auto& m = *message_;
    m.version(11);
    m.result(static_cast<unsigned>(response_.status));
    m.reason(reasonPhrase(response_.status));
    if (!response_.contentType.empty()) m.set(http::field::content_type, response_.contentType);
    for (const auto& [name, value] : response_.headers) m.insert(name, value);
    if (!response_.stream) m.content_length(response_.body.size());
    if (!keepAlive)
      m.set(http::field::connection, "close");
    else if (http10)
      m.set(http::field::connection, "keep-alive");
    bool whole = !headOnly && !response_.stream;
    if (whole)
      m.body() = Body::value_type(reinterpret_cast<const char*>(response_.body.data()),
                                  response_.body.size());
    serializer_.emplace(m);
    auto done = [self = shared_from_this(), headOnly](error_code ec, std::size_t) {
      self->onSent(ec, headOnly);
    };
    if (whole)
      http::async_write(socket_, *serializer_, std::move(done));
    else
      http::async_write_header(socket_, *serializer_, std::move(done));
  }

  void onSent(error_code ec, bool headOnly) {
    if (phase_ != Phase::kWriting) return;
    serializer_.reset();
    message_.reset();
    if (ec) return end();
    if (response_.stream && !headOnly) return startStream();
    response_ = Response();
    if (keepAlive_) return readRequest();
    // A request answered in full with nothing more sent needs no linger;
    // a refusal leaves the client's bytes unread.
    error_code unread;
    if (refusing_ || buffer_.size() > 0 || socket_.available(unread) > 0 || unread) return linger();
    socket_.shutdown(tcp::socket::shutdown_send, unread);
    end();
  }

  // After the last answer: no more to send, and what the client still
  // sends read and dropped for a moment, so that the close is an orderly
  // one and the answer is not lost to a reset.
  void linger() {
    phase_ = Phase::kLingering;
    expireIn(kLinger);
    error_code ec;
    socket_.shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return end();
    drain();
  }

  void drain() {
    socket_.async_read_some(asio::buffer(sink_),
                            [self = shared_from_this()](error_code ec, std::size_t n) {
                              if (self->phase_ != Phase::kLingering) return;
                              self->drained_ += n;
                              if (ec || self->drained_ > kLingerBytes) return self->end();
                              self->drain();
                            });
  }

  void timedOut() {
    switch (phase_) {
      case Phase::kHead: {
        // A request begun and not finished in time is told so; the read
        // under way is dropped.
        error_code ec;
        socket_.cancel(ec);
        refuse(408);
        return;
      }
      default:
        // Idle, a body not sent, an answer not taken, the linger over.
        end();
    }
  }

  void startStream() {
    phase_ = Phase::kStreaming;
    deadline_ = Clock::time_point::max();
    impl_.addStream(shared_from_this(), loop_);
    watchStream();
    pump();
  }

  // A stream reads nothing, but sees the client go away at once.
  void watchStream() {
    socket_.async_read_some(asio::buffer(sink_),
                            [self = shared_from_this()](error_code ec, std::size_t) {
                              if (self->phase_ != Phase::kStreaming) return;
                              if (ec) return self->end();
                              self->watchStream();
                            });
  }

  void pump() {
    if (phase_ != Phase::kStreaming || writing_) return;
    std::optional<std::string> next;
    try {
      next = response_.stream();
    } catch (const std::exception&) {
      next.reset();
    }
    if (!next) return end();
    if (next->empty()) return;
    chunk_ = std::move(*next);
    writing_ = true;
    expireIn(limits().send);
    asio::async_write(socket_, asio::buffer(chunk_),
                      [self = shared_from_this()](error_code ec, std::size_t) {
                        self->writing_ = false;
                        if (self->phase_ != Phase::kStreaming) return;
                        self->deadline_ = Clock::time_point::max();
                        if (ec) return self->end();
                      });
  }

  Core& impl_;
  Loop& loop_;
  tcp::socket socket_;
  bool counted_;
  Phase phase_ = Phase::kIdle;
  Clock::time_point deadline_ = Clock::time_point::max();
  const Clock::time_point born_ = Clock::now();
  int served_ = 0;
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  Response response_;
  bool keepAlive_ = false;
  bool refusing_ = false;  // the answer refuses the request
  std::optional<Message> message_;
  std::optional<http::response_serializer<Body>> serializer_;
  std::array<char, 4096> sink_;
  std::size_t drained_ = 0;
  std::string chunk_;
  bool writing_ = false;
};

// The loops go first: their connections, ended by the contexts'
// destruction, still count themselves out.
Core::~Core() {
  acceptPause.reset();
  acceptor.reset();
  loops.clear();
}

void Core::accept() {
  Loop& to = *loops[nextLoop++ % loops.size()];
  acceptor->async_accept(to.context, [this, &to](error_code ec, tcp::socket socket) {
    if (stopped || !acceptor->is_open()) return;
    if (!ec) {
      admit(to, std::move(socket));
    } else if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
               ec == asio::error::no_memory) {
      // Out of descriptors: let connections end before taking more.
      acceptPause->expires_after(std::chrono::milliseconds(10));
      acceptPause->async_wait([this](error_code e) {
        if (!e && !stopped) accept();
      });
      return;
    }
    accept();
  });
}

void Core::admit(Loop& loop, tcp::socket socket) {
  // Counted here, in the order the connections came; served on their loop.
  bool counted = ++open <= maxConnections;
  if (!counted) {
    --open;
    if (++refusing > kMaxRefusing) {
      --refusing;
      return;
    }
  }
  asio::post(loop.context, [this, &loop, counted, s = std::move(socket)]() mutable {
    if (stopped) {
      (counted ? open : refusing)--;
      return;
    }
    auto session = std::make_shared<Session>(*this, loop, std::move(s), counted);
    if (counted)
      session->start();
    else
      session->refuseBusy();
  });
}

void Core::addStream(const std::shared_ptr<Session>& s, Loop& loop) {
  std::vector<std::pair<std::weak_ptr<Session>, Loop*>> closing;
  {
    std::lock_guard lock(streamMutex);
    std::erase_if(streams, [](const auto& e) { return e.first.expired(); });
    streams.emplace_back(s, &loop);
    while (streams.size() > static_cast<std::size_t>(std::max(1, limits().maxStreams))) {
      closing.push_back(std::move(streams.front()));
      streams.pop_front();
    }
  }
  for (auto& [weak, l] : closing)
    asio::post(l->context, [weak = std::move(weak)] {
      if (auto old = weak.lock()) old->end();
    });
}

void Core::sweep(Loop& loop) {
  loop.sweep.expires_after(kSweep);
  loop.sweep.async_wait([this, &loop](error_code ec) {
    if (ec || stopped) return;
    auto now = Clock::now();
    std::vector<std::shared_ptr<Session>> all;
    all.reserve(loop.sessions.size());
    for (auto* s : loop.sessions) all.push_back(s->shared_from_this());
    for (auto& s : all) s->tick(now);
    sweep(loop);
  });
}

void Core::stopLoop(Loop& loop) {
  if (&loop == loops.front().get()) {
    error_code ec;
    if (acceptor) acceptor->close(ec);
    if (acceptPause) acceptPause->cancel();
  }
  loop.sweep.cancel();
  std::vector<std::shared_ptr<Session>> all;
  for (auto* s : loop.sessions) all.push_back(s->shared_from_this());
  for (auto& s : all) s->end();
  loop.guard.reset();
}

}  // namespace

struct Server::Impl : Core {
  using Core::Core;
};

Server::Server(const Module& module, Options options)
    : Server(std::shared_ptr<const Module>(&module, [](const Module*) {}), std::move(options)) {}

Server::Server(std::shared_ptr<const Module> module, Options options)
    : impl_(std::make_unique<Impl>(std::move(module), std::move(options))) {}

Server::~Server() {
  stop();
  // A run() under way ends once its connections have.
  std::lock_guard wait(impl_->running);
}

int Server::bind(int port) {
  Impl& impl = *impl_;
  // Connections are cheap here; descriptors are what bounds them.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::getrlimit(RLIMIT_NOFILE, &files);
  }
  long room = static_cast<long>(std::min<rlim_t>(files.rlim_cur, 1 << 20)) - 64;
  impl.maxConnections =
      static_cast<int>(std::clamp<long>(room, 1, std::max(1, impl.limits().maxConnections)));

  auto& context = impl.loops.front()->context;
  tcp::acceptor acceptor(context);
  error_code ec;
  tcp::endpoint at(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
  // SO_REUSEADDR only, never SO_REUSEPORT: a second server on a port in use
  // must fail, not share it.
  acceptor.open(at.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(at, ec);
  if (!ec) acceptor.listen(impl.limits().backlog, ec);
  if (!ec) {
    int bound = acceptor.local_endpoint(ec).port();
    if (!ec) {
      impl.acceptor.emplace(std::move(acceptor));
      impl.acceptPause.emplace(context);
      impl.handler.setPort(bound);
      return bound;
    }
  }
  throw InputError("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
}

bool Server::run() {
  Impl& impl = *impl_;
  std::lock_guard running(impl.running);
  if (impl.stopped) return true;
  if (!impl.acceptor) return false;
  impl.accept();
  for (auto& loop : impl.loops) impl.sweep(*loop);
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < impl.loops.size(); ++i)
    threads.emplace_back([&impl, i] { impl.loops[i]->context.run(); });
  impl.loops.front()->context.run();
  for (auto& t : threads) t.join();
  return true;
}

void Server::stop() {
  Impl& impl = *impl_;
  if (impl.stopped.exchange(true)) return;
  // Each loop closes its own connections; the loops then run out of work.
  for (auto& loop : impl.loops)
    asio::post(loop->context, [&impl, l = loop.get()] { impl.stopLoop(*l); });
}

void Server::setLog(bool on) {
  impl_->log = on;
}

const Handler& Server::handler() const {
  return impl_->handler;
}

void Server::setModule(std::shared_ptr<const Module> module) {
  impl_->handler.setModule(std::move(module));
}

}  // namespace skin::serve

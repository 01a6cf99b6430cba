#pragma once
// A map that holds at most a fixed number of entries: putting a new key when
// it is full drops the entry whose key was put longest ago. For the answers
// and lists the windows keep while the program runs (details, episode lists,
// guides): an evening's browsing stays within the limit instead of keeping
// every item ever looked at.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <utility>

namespace orvu {

template <class K, class V>
class BoundedMap {
public:
    using Map = std::map<K, V>;
    using const_iterator = typename Map::const_iterator;

    explicit BoundedMap(size_t limit) : _limit(limit < 1 ? 1 : limit) {}

    const_iterator find(const K& key) const { return _map.find(key); }
    const_iterator begin() const { return _map.begin(); }
    const_iterator end() const { return _map.end(); }
    size_t count(const K& key) const { return _map.count(key); }
    size_t size() const { return _map.size(); }
    size_t limit() const { return _limit; }

    // Replaces the value of a key already held in place (its age stays).
    void put(const K& key, V value) {
        const bool fresh = _map.insert_or_assign(key, std::move(value)).second;
        if (!fresh) return;
        _order.push_back(key);
        while (_map.size() > _limit) {
            _map.erase(_order.front());
            _order.pop_front();
        }
    }

    void erase(const K& key) {
        if (_map.erase(key) == 0) return;
        _order.erase(std::find(_order.begin(), _order.end(), key));
    }

    // Drops every entry whose key |pred| accepts.
    template <class Pred>
    void erase_keys_if(Pred pred) {
        for (auto it = _map.begin(); it != _map.end();) it = pred(it->first) ? _map.erase(it) : std::next(it);
        _order.erase(std::remove_if(_order.begin(), _order.end(), pred), _order.end());
    }

    void clear() {
        _map.clear();
        _order.clear();
    }

private:
    size_t _limit;
    Map _map;
    std::deque<K> _order;  // keys, the one put longest ago first
};

}  // namespace orvu

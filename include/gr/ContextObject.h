#ifndef GR_CONTEXTOBJECT_H
#define GR_CONTEXTOBJECT_H

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr
{

/** Root of the GPU resources a context hands out. */
class ContextObject : public lang::Object
{
public:
	enum ClassId
	{
		CLASSID_PRIMITIVE = 0,
		CLASSID_SHADER = 1,
		CLASSID_TEXTURE = 2,
		CLASSID_IMAGE = 4
	};

	/** A bit set: 1 read, 2 write. */
	enum LockType
	{
		LOCK_READ = 1,
		LOCK_WRITE = 2,
		LOCK_READWRITE = 3
	};

	/**
	 * Scope guard for access to an object's CPU-side data (not a thread
	 * lock): holds a reference and calls lock(type) now and unlock() at the
	 * end of the scope. A null object is allowed and gets no calls.
	 */
	class Lock
	{
	public:
		/** When lock() throws, the reference is dropped and the exception passes. */
		Lock(ContextObject* object, LockType type);
		~Lock();

		Lock(const Lock&) = delete;
		Lock& operator=(const Lock&) = delete;

	private:
		lang::Ptr<ContextObject> m_object;
	};

	explicit ContextObject(ClassId classId) : m_classId(classId) {}
	~ContextObject() override;

	virtual void lock(LockType type);
	virtual void unlock();

	/** LOCK_READWRITE for every object, locked or not. */
	virtual LockType locked() const;

	ClassId classId() const { return m_classId; }

private:
	ClassId m_classId;
};

} // gr

#endif
